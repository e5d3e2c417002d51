#!/usr/bin/env bash
# Runs one test program on an X server of its own, for tests that need the keyboard focus or move the pointer:
# on the display shared by the whole suite, any other program's window can take the focus from them.
# Xvfb chooses a free display number itself (-displayfd), so parallel runs never race for one.
# SOREL_TEST_SCREEN sets the screen's size (1920x1080 unless told).
set -euo pipefail
work=$(mktemp -d)
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${SOREL_TEST_SCREEN:-1920x1080}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
if ! read -r number <"$work/display"; then
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
