#!/usr/bin/env bash
# Installs what La Sorel needs, builds the program and its server (the tests and benchmarks are the test command's)
# and starts it. Arguments go to the program.
# The program talks to its own server on this computer (http://127.0.0.1:8000), on its default data folder:
# scripts/own_server.sh uses it, starts it, or stops when another server answers there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
SOREL_BUILD_TARGETS="LaSorel la-sorel-server" bash scripts/build.sh
bash scripts/own_server.sh 8000 "${XDG_DATA_HOME:-$HOME/.local/share}/La Sorel Server"
exec build/bin/LaSorel "$@"
