#!/usr/bin/env bash
# Installs what La Sorel needs, builds the program and its server (the tests and benchmarks are the test command's)
# and starts it. Arguments go to the program.
# The program talks to its own server on this computer (http://127.0.0.1:8000): when our server on its default data
# folder answers there it is used; when nothing answers, it starts in the background, and the program starts once
# it answers; when another server answers (another program, or ours on another data folder), the command says so
# and stops, so that no account is made in another's data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
SOREL_BUILD_TARGETS="LaSorel la-sorel-server" bash scripts/build.sh
port=8000
data="${XDG_DATA_HOME:-$HOME/.local/share}/La Sorel Server"
server_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
# The answer of the identity route, headers included; empty when the connection fails.
identity() {
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 0
  printf 'GET /api/identite/ HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$port" >&3
  timeout 5 cat <&3 || true
  exec 3<&-
}
json_text() { local text=${1//\\/\\\\}; printf '"%s"' "${text//\"/\\\"}"; }
if server_answers; then
  answer=$(identity 2>/dev/null || true)
  if [[ $answer != *'"program":"la-sorel-server"'* ]]; then
    echo "Le port $port est occupé par un autre programme que le serveur de La Sorel : arrêtez-le, puis relancez cette commande." >&2
    exit 1
  fi
  if [[ $answer != *"\"dataFolder\":$(json_text "$(realpath -m "$data")")"* ]]; then
    echo "Un serveur de La Sorel répond déjà sur le port $port, mais sur un autre dossier de données que « $data » : arrêtez-le, puis relancez cette commande." >&2
    exit 1
  fi
else
  nohup build/bin/la-sorel-server --data "$data" >/dev/null 2>&1 &
  for _ in $(seq 1 300); do
    server_answers && break
    kill -0 $! 2>/dev/null || { echo "Le serveur la-sorel-server n'a pas démarré." >&2; exit 1; }
    sleep 0.1
  done
fi
exec build/bin/LaSorel "$@"
