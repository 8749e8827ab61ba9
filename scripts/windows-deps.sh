#!/usr/bin/env bash
# The Windows build's tools from Debian's packages (when missing), and a deb-src entry for the
# suites the machine already uses, so that Qt and SQLite can be built from Debian's own sources.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine64 wine libwine-dev nsis xvfb fonts-dejavu-core fonts-liberation2 fonts-wine xdotool x11-apps imagemagick ninja-build cmake tcl dpkg-dev xz-utils)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# NSIS makes a 32-bit setup program: Wine runs it with its 32-bit half (wine32, from i386).
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
fi
packages+=(wine32:i386)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# deb-src: a copy of each deb822 source list with "Types: deb-src", or of each one-line "deb" entry.
if ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "windows-deps: adding deb-src entries for the suites in use" >&2
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed 's/^Types: deb$/Types: deb-src/' "$f" | $sudo tee "/etc/apt/sources.list.d/tq5-src-$(basename "$f")" >/dev/null
  done
  if [ -s /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee /etc/apt/sources.list.d/tq5-src.list >/dev/null
  fi
  $sudo apt-get update -qq
fi
