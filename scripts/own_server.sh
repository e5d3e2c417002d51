#!/usr/bin/env bash
# own_server.sh PORT DATA [PROGRAM]: makes sure our server answers on 127.0.0.1:PORT for the data folder DATA. When
# it already does, it is used; when nothing answers, PROGRAM (build/bin/la-sorel-server) is started in the background
# and this ends once it answers; when another server answers (another program, or ours on another data folder),
# this says so and ends with 1, so that no account is made in another's data.
set -euo pipefail
cd "$(dirname "$0")/.."
port=$1
data=$2
program=${3:-build/bin/la-sorel-server}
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
  nohup "$program" --port "$port" --data "$data" >/dev/null 2>&1 &
  for _ in $(seq 1 300); do
    server_answers && break
    kill -0 $! 2>/dev/null || { echo "Le serveur la-sorel-server n'a pas démarré." >&2; exit 1; }
    sleep 0.1
  done
fi
