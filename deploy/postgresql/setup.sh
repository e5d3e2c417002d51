#!/usr/bin/env bash
# Creates the server's PostgreSQL role and database (run once, as root, on the database machine). The role has
# no password: the instances connect through the local socket as the system user of the same name. The C
# collation sorts as the embedded store does. The schema is made by the first instance that starts.
set -euo pipefail
id lasorel >/dev/null 2>&1 || adduser --system --group --home /var/lib/la-sorel-server --no-create-home lasorel
runuser -u postgres -- psql -v ON_ERROR_STOP=1 -tAc "SELECT 1 FROM pg_roles WHERE rolname = 'lasorel'" | grep -q 1 \
  || runuser -u postgres -- createuser lasorel
runuser -u postgres -- psql -v ON_ERROR_STOP=1 -tAc "SELECT 1 FROM pg_database WHERE datname = 'lasorel'" | grep -q 1 \
  || runuser -u postgres -- createdb --owner=lasorel --encoding=UTF8 --locale=C --template=template0 lasorel
