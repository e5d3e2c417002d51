#!/usr/bin/env bash
# Nightly backup of a deployment: the database (pg_dump's own format, for pg_restore) and the stored files, kept
# 14 days. Run as the lasorel user, e.g. from /etc/cron.d/la-sorel-server:
#   30 3 * * * lasorel /opt/la-sorel/deploy/backup.sh /var/backups/la-sorel
set -euo pipefail
target="${1:-/var/backups/la-sorel}"
day="$(date +%F)"
mkdir -p "$target"
pg_dump --format=custom --file="$target/lasorel-$day.dump" "${LASOREL_DATABASE:-lasorel}"
tar -C /var/lib/la-sorel-server -czf "$target/files-$day.tar.gz" files
for pattern in 'lasorel-*.dump' 'files-*.tar.gz'; do
  find "$target" -maxdepth 1 -name "$pattern" | sort | head -n -14 | xargs -r rm --
done
