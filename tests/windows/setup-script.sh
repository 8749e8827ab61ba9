#!/usr/bin/env bash
# Reads the setup program's script (cmake/windows/TQ5Report.nsi) for what Wine cannot show: the
# setup makes the data folder and gives the computer's users (the well-known SID of the group
# Users, the same in every Windows language) the right to change it; it never starts the program,
# which would run as administrator and make the database and settings as the administrator's; the
# uninstaller leaves the data folder and removes the maker's folder under Program Files when empty.
set -euo pipefail
nsi="${1:-$(dirname "$0")/../../cmake/windows/TQ5Report.nsi}"
fail() { echo "setup-script: $nsi: $*" >&2; exit 1; }
# A section's lines without comments.
section() { sed -n "/^Section \"$1\"/,/^SectionEnd/p" "$nsi" | grep -v '^[[:space:]]*;' || true; }
install=$(section Program)
uninstall=$(section Uninstall)
data='"$APPDATA\${COMPANY}\TQ5Report"'

grep -qxF '  SetShellVarContext all' <<<"$install" || fail "the install section does not use the machine's folders"
grep -qxF "  CreateDirectory $data" <<<"$install" || fail "the data folder is not made"
grep -qF "icacls $data /grant *S-1-5-32-545:(OI)(CI)M'" <<<"$install" ||
  fail "the users are not given the right to change the data folder"
if grep -v '^[[:space:]]*;' "$nsi" | grep -Eiq 'MUI_FINISHPAGE_RUN|^[[:space:]]*Exec(Wait|Shell)?[[:space:]].*TQ5Report\.exe'; then
  fail "the setup starts the program (as administrator)"
fi
grep -qxF '  RMDir "$PROGRAMFILES64\${COMPANY}"' <<<"$uninstall" || fail "the maker's empty folder stays"
if grep -qF '$APPDATA' <<<"$uninstall"; then fail "the uninstaller touches the data folder"; fi
echo "setup-script: passed"
