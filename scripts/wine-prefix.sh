# Sourced by scripts/test-windows.sh and tests/windows/end-to-end.sh: makes a fresh Wine prefix
# ($WINEPREFIX) with drives as a user's computer shows them.
#   wine_fresh_prefix LETTER:FOLDER ...   each folder becomes a removable drive under its letter
#                                         (a folder that does not exist: a card reader standing empty)
#   wine_own_folders                      the user's Documents, Desktop, ... as folders of the prefix
wine_fresh_prefix() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wine_own_folders
  local map letter
  for map in "$@"; do
    letter=${map%%:*}
    ln -sfn "${map#*:}" "$WINEPREFIX/dosdevices/$letter:"
    # The 64-bit view of the registry, where the 64-bit program looks (a plain "wine reg" may be
    # the 32-bit tool, whose keys land below Wow6432Node).
    wine reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /t REG_SZ /d floppy /f /reg:64 >/dev/null 2>&1
  done
  # The registry reaches its file when the server ends.
  wineserver -w
  local drives
  drives=$(grep -A4 '^\[Software\\\\Wine\\\\Drives\]' "$WINEPREFIX/system.reg" || true)
  for map in "$@"; do
    letter=${map%%:*}
    grep -q "\"$letter:\"=\"floppy\"" <<<"$drives" ||
      { echo "wine-prefix: drive $letter: is not removable in $WINEPREFIX" >&2; return 1; }
  done
}

# Wine links the user's Documents, Desktop, Music, ... to the host's home (Documents to the home
# itself when there is no documents folder there), so that a program's "TQ5Report" folder would land
# in the home of whoever runs the tests. Each link becomes an empty folder inside the prefix.
wine_own_folders() {
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm -f "$link" && mkdir -p "$link"
    fi
  done
}
