#!/usr/bin/env bash
# Installs what La Sorel needs, builds it and starts it. Arguments go to the program.
# The program talks to its own server on this computer (http://127.0.0.1:8000): unless one answers already, the
# server starts in the background on its default data folder, and the program starts once it answers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
server_answers() { (exec 3<>/dev/tcp/127.0.0.1/8000) 2>/dev/null; }
if ! server_answers; then
  nohup build/bin/la-sorel-server >/dev/null 2>&1 &
  for _ in $(seq 1 300); do
    server_answers && break
    kill -0 $! 2>/dev/null || { echo "Le serveur la-sorel-server n'a pas démarré." >&2; exit 1; }
    sleep 0.1
  done
fi
exec build/bin/LaSorel "$@"
