#!/usr/bin/env bash
# Builds the Windows build (scripts/windows.sh) and runs every test class under Wine, each its own
# CTest entry, headless on the offscreen platform, in a fresh Wine prefix made for this run; then
# the setup program end to end (scripts/windows-setup.sh, tests/windows/end-to-end.sh).
# Options go to ctest, e.g. -R tst_card. JOBS=n for fewer tests at a time.
#
# The prefix maps two drives through Wine's drive table, as a user's computer would show them:
#   E:  a scratch folder as a removable drive (the card reader with a card in it)
#   F:  a removable drive without a medium (a card reader standing empty)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/windows.sh

export WINEPREFIX="$root/build-win/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A user name with umlauts: the profile, documents and temporary folders then carry them too.
export USER="Jürgen" LOGNAME="Jürgen"
echo "test-windows: making a fresh Wine prefix in $WINEPREFIX" >&2
card="$root/build-win/wine-card"
rm -rf "$card" && mkdir -p "$card"
. scripts/wine-prefix.sh
wine_fresh_prefix "e:$card" "f:$root/build-win/wine-no-medium"
export TQ5_WINE_CARD_DRIVE=E TQ5_WINE_CARD_FOLDER="$card" TQ5_WINE_EMPTY_DRIVE=F

echo "test-windows: tests that run on Linux only, and why (tests/windows/linux-only.txt):" >&2
sed '1,3d; s/^/  /' tests/windows/linux-only.txt >&2

# Wine's processes start slower than Linux ones: the timeouts get room for that.
ctest --test-dir build-win --output-on-failure --timeout 1200 -j"${JOBS:-$(nproc)}" "$@"
if [ $# -eq 0 ]; then
  scripts/windows-setup.sh
  tests/windows/end-to-end.sh
fi
wineserver -k 2>/dev/null || true
