#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing La Sorel needs.
# Idempotent: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 6.4
  qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-declarative-private-dev qt6-shadertools-dev
  qt6-svg-dev qt6-websockets-dev qt6-httpserver-dev qt6-webengine-dev qt6-webchannel-dev libqt6opengl6-dev
  qt6-tools-dev qt6-l10n-tools libgl-dev libxkbcommon-dev
  # the main window's place asked of the X11 display server
  libxcb1-dev
  qt6-qpa-plugins qt6-wayland
  # image decoders of the media library (tif, tga, webp)
  qt6-image-formats-plugins
  # Qt's own translations (the toolkit's texts in French)
  qt6-translations-l10n
  # QML modules the views import (not pulled in by Recommends)
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtwebengine qml6-module-qtwebsockets qml6-module-qttest
  qml6-module-qt5compat-graphicaleffects
  # the file dialogs' own views (Qt Quick's non-native FileDialog lists folders with it)
  qml6-module-qt-labs-folderlistmodel
  # libraries
  libsqlite3-dev nlohmann-json3-dev qcoro-qt6-dev libmpv-dev libzip-dev qtkeychain-qt6-dev
  libmupdf-dev libmujs-dev libgumbo-dev libjbig2dec0-dev libjpeg-dev libopenjp2-7-dev
  libfreetype-dev libharfbuzz-dev zlib1g-dev
  # the runner's NDI sound: played and captured through the sound server (PulseAudio, or PipeWire's server)
  libpulse-dev
  # printing a score: the spooler's lpstat and lp
  cups-client
  # digests of large downloads (libcrypto)
  libssl-dev
  # scripts/interface_icons.py reads the icon font's glyph names
  python3-fonttools
  # the server's shared store of a deployment (its client library; the engine itself for the server tests'
  # own cluster) and the proxy in front of its instances
  libpq-dev postgresql nginx
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus-x11 fonts-dejavu-core ffmpeg gnome-keyring openssl
  # a window manager on the test display, to check which window keeps the keyboard, and a second monitor on it
  openbox xdotool x11-xserver-utils
  # the installer's desktop integration: its caches refreshed, its entry checked and its default read back
  shared-mime-info desktop-file-utils xdg-utils
  # a private sound server for the audio output and NDI sound tests
  pulseaudio pulseaudio-utils
  # metric stand-ins for the Windows font families a sol-fa score may name (one table, core/models/solfa/
  # solfa_fonts.cpp): the editor's grid draws with them and the PDF engraving embeds them; DejaVu Sans Mono
  # (Consolas') comes with fonts-dejavu-core above
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-urw-base35 fonts-ebgaramond
  # open stand-ins of near width for the Windows families the built-in announcement designs name
  fonts-roboto-unhinted fonts-bebas-neue fonts-dancingscript
  # a computer with many families (some 300), for the template editor's font picker and its benchmark
  fonts-noto-core
  # colour emoji, found by fontconfig: the flags of the content languages (regional-indicator pairs) in the set-up
  fonts-noto-color-emoji
)

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
