#!/usr/bin/env bash
# Kills the import of a card of a million readings, the creation of a new database and the repair
# of a damaged one with SIGKILL at random moments, and checks after each kill what was left.
#
#   scripts/killtest.sh [kills] [operation...]
#
# kills: per operation (default 20); operations: import, create, repair (default all three). The
# import is killed a second time into a throw-away PostgreSQL server.
# Each ends with "N passed, M failed"; the script fails when any kill was not survived.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-20}
shift || true
operations=("$@")
[ ${#operations[@]} -gt 0 ] || operations=(import create repair)
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tq5_killtest
export QT_QPA_PLATFORM=offscreen
status=0
for op in "${operations[@]}"; do
  build/tests/killtest/tq5_killtest random "$op" "$kills" || status=1
done
# The import once more into a throw-away PostgreSQL server: a desk killed during an import must
# leave no partial test on the server. Stopped at the end, also after a failure.
pgbin=/usr/lib/postgresql/15/bin
if [[ " ${operations[*]} " == *" import "* ]]; then
  if [ -x "$pgbin/pg_ctl" ]; then
    state=build/pgserver-killtest
    trap 'bash cmake/pg-server.sh stop "$state" "$pgbin"' EXIT
    bash cmake/pg-server.sh start "$state" "$pgbin"
    TQ5_TEST_SERVER=$PWD/$state/address build/tests/killtest/tq5_killtest random import "$kills" || status=1
  else
    echo "import on the server: no PostgreSQL server programs in $pgbin (scripts/deps.sh installs them)"
    status=1
  fi
fi
exit $status
