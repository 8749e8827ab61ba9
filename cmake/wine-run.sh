#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: the build's emulator for the test-class listing,
# the tests and the benchmarks. Qt's DLLs and the MinGW runtime are found through WINEPATH, Qt's
# plugins through QT_PLUGIN_PATH. A test class ("<exe> -class Name ...") runs headless on the
# offscreen platform given on its command line, writes its results into a file (Wine does not
# pass QtTest's output through a pipe reliably) and the file is shown afterwards.
#   TQ5_WIN_QT     the Qt for Windows folder (default: the cache scripts/windows.sh builds)
#   WINEPREFIX     the Wine prefix (scripts/test-windows.sh makes a fresh one per run; default:
#                  the build's own, build-win/wine-build)
# Wine hands no variable named QT_... to a Windows program; the offscreen platform's fonts are found
# in the Qt folder's lib/fonts, which scripts/windows.sh fills.
set -uo pipefail
qt="${TQ5_WIN_QT:-${XDG_CACHE_HOME:-$HOME/.cache}/tq5report/qt-6.4.2-mingw64}"
gccdir=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix 2>/dev/null | sort -V | tail -1)
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
export WINEPATH="$(winpath "$qt/bin");$(winpath "$gccdir");$(winpath /usr/x86_64-w64-mingw32/lib)${WINEPATH:+;$WINEPATH}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exe="$1"
shift
# Without a prefix of its own, a program of the build runs in the build's prefix
# (build-win/wine-build, made by scripts/windows.sh), not in the user's ~/.wine.
if [ -z "${WINEPREFIX:-}" ]; then
  d=$(dirname "$(readlink -f "$exe")")
  while [ "$d" != / ]; do
    if [ -f "$d/wine-build/.tq5-ready" ]; then export WINEPREFIX="$d/wine-build"; break; fi
    d=$(dirname "$d")
  done
fi
is_test=0
for a in "$@"; do [ "$a" = "-class" ] && is_test=1; done
if [ $is_test -eq 0 ]; then
  wine "$exe" "$@"
  exit $?
fi
out=$(mktemp "${TMPDIR:-/tmp}/tq5wine-XXXXXX.txt")
trap 'rm -f "$out"' EXIT
# The Wine server keeps copies of the files a program's standard output and error were, for as long
# as it runs: were they ctest's pipe, ctest would wait for the whole run. The program writes into a
# file, which is shown afterwards.
log=$(mktemp "${TMPDIR:-/tmp}/tq5wine-XXXXXX.log")
trap 'rm -f "$out" "$log"' EXIT
# Now and then, when several programs start at once, Wine does not start one ("ShellExecuteEx
# failed", no result at all): that one is started once more, and the run says so.
run_once() {
  : >"$out"
  wine "$exe" "$@" -platform offscreen -o "$(winpath "$out"),txt" </dev/null >"$log" 2>&1
}
run_once "$@"
status=$?
if [ $status -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine-run: $(basename "$exe") did not start (status $status); starting it once more" >&2
  sleep 2
  run_once "$@"
  status=$?
fi
cat "$log" "$out"
exit $status
