#!/usr/bin/env bash
# The setup program end to end under Wine, as an installer's computer would see it: install
# silently into a fresh prefix, start the installed program under a virtual display, import a card
# from a drive the prefix maps as removable, write a report PDF that qpdf accepts, end the program
# through its menu, uninstall silently; the data folder must still be there. On the way: the setup
# made the data folder, the end of a session (WM_QUERYENDSESSION) saves a report form's defaults
# (the driver checks it), the uninstaller leaves no empty maker's folder under Program Files, and
# nothing lands in the home of whoever runs this (the prefix keeps the user's folders).
# The user's clicks come from a test-only Qt plugin (tests/windows/e2e) the program loads only here.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
version=$(sed -n 's/^project(TQ5Report VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup="$root/build-win/TQ5Report-$version-setup.exe"
[ -f "$setup" ] || { echo "end-to-end: no $setup (scripts/windows-setup.sh)" >&2; exit 1; }
work="$root/build-win/e2e"
rm -rf "$work" && mkdir -p "$work/out" "$work/card"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset QT_PLUGIN_PATH WINEPATH QT_QPA_PLATFORM
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
fail() {
  echo "end-to-end: FAILED: $*" >&2
  [ -f "$work/out/driver.log" ] && sed 's/^/  driver: /' "$work/out/driver.log" >&2
  wineserver -k 2>/dev/null || true
  exit 1
}

step() { echo "end-to-end: $*" >&2; }

step "fresh prefix"
. scripts/wine-prefix.sh
# What the program might make in the home of whoever runs this (Wine's Documents were the home).
home_before=$(ls -d "$HOME/TQ5Report" "$HOME/Documents/TQ5Report" 2>/dev/null || true)
wine_fresh_prefix "e:$work/card" || fail "no fresh prefix"

step "silent install"
wine "$setup" /S || fail "the setup program ended with status $?"
wineserver -w
program_dir="$WINEPREFIX/drive_c/Program Files/Kestrom GmbH/TQ5 Report"
[ -f "$program_dir/TQ5Report.exe" ] || fail "no TQ5Report.exe in $program_dir"
[ -f "$program_dir/Uninstall.exe" ] || fail "no uninstaller"
ls "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TQ5 Report/"*.lnk >/dev/null 2>&1 ||
  fail "no Start-menu entry"

step "a card in the removable drive E:, the program told to use it"
cp resources/demodata/TQ5_0001.DAT "$work/card/"
data="$WINEPREFIX/drive_c/ProgramData/Kestrom GmbH/TQ5Report"
[ -d "$data" ] || fail "the setup made no data folder $data"
# The company data are filled in, as an installer does before the first report (with the sample
# data still there, the first PDF asks for them, which the tests of the program itself show).
printf '[Main]\r\nLanguage=DEU\r\n[System]\r\nDataDrive=E\r\nNoProt=0\r\n[FirmenFrm]\r\nEdit1=Gas und Wasser Meier\r\nEdit3=Kirchweg 3\r\nEdit4=79761 Waldshut\r\nEdit5=info@meier-gas.example\r\nEdit6=07751 1234\r\nEdit7=07751 1235\r\n' > "$data/TQ5Report.INI"

step "start the installed program under a virtual display"
# Wine hands no QT_... variable to the program: the driver goes beside it for this run only and is
# named on the command line.
mkdir -p "$program_dir/generic"
cp "$root/build-win/tests/windows/e2e/generic/tq5e2e.dll" "$program_dir/generic/"
export TQ5_E2E_OUT="$(winpath "$work/out")"
status=0
timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24" \
  wine "C:\\Program Files\\Kestrom GmbH\\TQ5 Report\\TQ5Report.exe" -plugin tq5e2e \
  >"$work/out/program.txt" 2>&1 || status=$?
rm -rf "$program_dir/generic"
[ $status -eq 0 ] || fail "the program ended with status $status: $(tail -5 "$work/out/program.txt")"
grep -q "driver loaded" "$work/out/driver.log" 2>/dev/null || fail "the driver was not loaded"
# The window font is a sans-serif family drawn as itself, not the first family Wine happens to know.
tr -d '\r' <"$work/out/driver.log" | grep -Eq " window font: (Segoe UI|Tahoma|Liberation Sans|Arial|DejaVu Sans|Noto Sans)$" ||
  fail "the windows are not drawn in a sans-serif font: $(grep "window font" "$work/out/driver.log")"
grep -q "choose .*Beenden" "$work/out/driver.log" || fail "the program did not end through its menu"
grep -q "session end: answer 1, .* saved" "$work/out/driver.log" || fail "the end of the session saved nothing"
sed 's/^/  driver: /' "$work/out/driver.log" >&2
documents=$(ls -d "$WINEPREFIX"/drive_c/users/*/Documents/TQ5Report 2>/dev/null || true)
[ -n "$documents" ] || fail "no documents folder TQ5Report inside the prefix"
[ "$(ls -d "$HOME/TQ5Report" "$HOME/Documents/TQ5Report" 2>/dev/null || true)" = "$home_before" ] ||
  fail "the program wrote into the home $HOME"

step "the report PDF"
[ -s "$work/out/report.pdf" ] || fail "no report PDF"
qpdf --check "$work/out/report.pdf" >"$work/out/qpdf.txt" 2>&1 || fail "qpdf: $(cat "$work/out/qpdf.txt")"
grep -q "No syntax or stream encoding errors" "$work/out/qpdf.txt" || fail "qpdf: $(cat "$work/out/qpdf.txt")"
[ -f "$data/TQ5Report.DB" ] || ls "$data"/*.DB >/dev/null 2>&1 || fail "no database in $data"

step "silent uninstall"
wine "$program_dir/Uninstall.exe" /S || fail "the uninstaller ended with status $?"
wineserver -w
sleep 2 # the uninstaller copies itself away and runs from there
for _ in $(seq 1 30); do [ -e "$program_dir/TQ5Report.exe" ] || break; sleep 1; done
[ ! -e "$program_dir/TQ5Report.exe" ] || fail "the program is still installed"
[ ! -e "$WINEPREFIX/drive_c/Program Files/Kestrom GmbH" ] || fail "the maker's empty folder stays under Program Files"
[ -d "$data" ] && ls "$data"/*.DB >/dev/null 2>&1 || fail "the uninstaller removed the data folder $data"
wineserver -k 2>/dev/null || true
step "passed"
