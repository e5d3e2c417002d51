#!/usr/bin/env bash
# Installs what La Sorel needs, builds it and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec build/bin/LaSorel "$@"
