#!/usr/bin/env bash
# Kills the import of a card of a million readings, the creation of a new database and the repair
# of a damaged one with SIGKILL at random moments, and checks after each kill what was left.
#
#   scripts/killtest.sh [kills] [operation...]
#
# kills: per operation (default 20); operations: import, create, repair (default all three).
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
exit $status
