#!/usr/bin/env bash
# Makes the setup program build-win/TQ5Report-<version>-setup.exe with NSIS from the Windows build
# (scripts/windows.sh): the program, the Qt DLLs and plugins it needs (platforms, styles, the JPEG
# image format; PNG and BMP are built into Qt), the MinGW runtime DLLs and Qt's German and French
# translations. The language files and the demonstration data travel inside the program, which
# writes them into the data folder at its first start.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
[ -f build-win/app/TQ5Report.exe ] || scripts/windows.sh
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tq5report"
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+~-].*//')
qt="${TQ5_WIN_QT:-$cache/qt-$qt_version-mingw64}"
version=$(sed -n 's/^project(TQ5Report VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
gccdir=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | sort -V | tail -1)
mingwlib=/usr/x86_64-w64-mingw32/lib
stage="$root/build-win/setup/TQ5Report"
out="$root/build-win/TQ5Report-$version-setup.exe"

rm -rf "$root/build-win/setup" && mkdir -p "$stage"/{platforms,styles,imageformats,translations}
x86_64-w64-mingw32-strip -o "$stage/TQ5Report.exe" build-win/app/TQ5Report.exe
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Network; do cp "$qt/bin/$dll.dll" "$stage/"; done
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$qt/plugins/imageformats/qjpeg.dll" "$stage/imageformats/"
cp "$gccdir/libgcc_s_seh-1.dll" "$gccdir/libstdc++-6.dll" "$mingwlib/libwinpthread-1.dll" "$stage/"
for lang in de fr; do cp "/usr/share/qt6/translations/qtbase_$lang.qm" "$stage/translations/"; done

# Every DLL the program and its plugins import must be in the folder or be one of Windows' own.
missing=$(for f in "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll; do
  x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'
done | sort -u | while read -r dll; do
  [ -e "$stage/$dll" ] && continue
  case "${dll,,}" in
    api-ms-win-*|kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|\
    comdlg32.dll|winspool.drv|imm32.dll|winmm.dll|ws2_32.dll|version.dll|netapi32.dll|userenv.dll|\
    uxtheme.dll|dwmapi.dll|shlwapi.dll|msvcrt.dll|mpr.dll|setupapi.dll|wtsapi32.dll|d3d9.dll|\
    d3d11.dll|dxgi.dll|dwrite.dll|d2d1.dll|crypt32.dll|iphlpapi.dll|secur32.dll|bcrypt.dll|\
    authz.dll|ntdll.dll|comctl32.dll|dnsapi.dll|rpcrt4.dll|opengl32.dll|oleacc.dll|shcore.dll|\
    winhttp.dll|usp10.dll|ncrypt.dll|normaliz.dll) ;;
    *) echo "$dll" ;;
  esac
done)
if [ -n "$missing" ]; then
  echo "windows-setup: DLLs the program needs but the setup lacks: $missing" >&2
  exit 1
fi

# The uninstaller deletes exactly the files installed, folder by folder, never the data folder.
{
  (cd "$stage" && find . -type f | sort) | sed 's|^\./||; s|/|\\|g; s|^|  Delete "$INSTDIR\\|; s|$|"|'
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||; s|/|\\|g; s|^|  RMDir "$INSTDIR\\|; s|$|"|'
} > "$stage.files.nsh"

makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out" cmake/windows/TQ5Report.nsi
size=$(stat -c %s "$out")
echo "windows-setup: $out ($((size / 1024 / 1024)) MB)"
if [ "$size" -ge $((40 * 1024 * 1024)) ]; then
  echo "windows-setup: the setup program is larger than 40 MB" >&2
  exit 1
fi
