#!/usr/bin/env bash
# Installs what La Sorel needs, builds it and runs every test under a virtual X server, so that Qt Quick renders
# with OpenGL and shaders as on a real display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_start=$(date +%s)
bash scripts/build.sh -DSOREL_DEBUG_LINES_ONLY=ON -DSOREL_LIGHT_OPTIMISATION=ON
build_seconds=$(( $(date +%s) - build_start ))
printf 'Build wall time: %dm %02ds\n' $((build_seconds / 60)) $((build_seconds % 60))
export QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
export LIBGL_ALWAYS_SOFTWARE=1 QT_QUICK_CONTROLS_STYLE=Basic
cd build
# The shared X server must not reset when its last client leaves: families come and go, and one connecting while
# the server resets cannot connect at all.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" dbus-run-session -- ctest --output-on-failure --parallel "$(nproc)" "$@"
