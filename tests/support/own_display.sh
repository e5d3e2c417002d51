#!/usr/bin/env bash
# Runs one test program on an X server of its own, for tests that need the keyboard focus or move the pointer:
# on the display shared by the whole suite, any other program's window can take the focus from them.
# Xvfb chooses a free display number itself (-displayfd), so parallel runs never race for one.
set -euo pipefail
work=$(mktemp -d)
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
if ! read -r number <"$work/display"; then
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
