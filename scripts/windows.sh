#!/usr/bin/env bash
# The Windows build: TQ5Report.exe and every test executable in build-win/, cross-compiled with
# Debian's MinGW-w64 and run under Wine (scripts/test-windows.sh).
#
# Qt for Windows is no Debian package: the first run builds qtbase from Debian's own source
# package of the Qt version the Linux build uses (16 minutes measured on a quiet 2-core machine,
# far longer beside other work), once per machine, into a cache folder outside the tree:
#   TQ5_WIN_QT        the Qt for Windows folder (default ~/.cache/tq5report/qt-<version>-mingw64)
#   TQ5_QT_PREBUILT   a tar.xz of such a folder made earlier; unpacked instead of building
# SQLite (the amalgamation of Debian's sqlite3 source package) and HarfBuzz are compiled once into
# the same cache.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/windows-deps.sh

cache="${XDG_CACHE_HOME:-$HOME/.cache}/tq5report"
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+~-].*//')
qt="${TQ5_WIN_QT:-$cache/qt-$qt_version-mingw64}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="${JOBS:-$(nproc)}"
mkdir -p "$cache"

# Unpacks Debian's source package of the version the given package is installed in, into a fresh
# folder $cache/src/<source package>; prints the unpacked source folder.
debian_source() { # <source package> <installed package>
  local src="$cache/src/$1"
  rm -rf "$src" && mkdir -p "$src"
  (cd "$src" && apt-get source -qq "$1=$(dpkg-query -W -f='${Version}' "$2")") >&2 || return 1
  find "$src" -mindepth 1 -maxdepth 1 -type d | head -1
}

build_qt() {
  local src="$cache/src/qt6-base" work
  echo "windows: building Qt $qt_version for Windows from Debian's source package into $qt (16 minutes on a quiet 2-core machine)" >&2
  work=$(debian_source qt6-base qt6-base-dev)
  # Two faults of this source: the Windows platform plugin asks for the dynamic OpenGL choice
  # even when OpenGL is off, and the tablet headers are missing from Debian's source (the tablet
  # feature is turned off below instead).
  echo "windows: patching $work/src/plugins/platforms/windows/qwindowswindow.cpp (dynamicgl needs opengl)" >&2
  perl -0pi -e 's/(isSoftwareGl\(\)\n\{\n#if QT_CONFIG\(dynamicgl\))/$1 \&\& QT_CONFIG(opengl)/' \
    "$work/src/plugins/platforms/windows/qwindowswindow.cpp"
  grep -q 'QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)' "$work/src/plugins/platforms/windows/qwindowswindow.cpp"
  cmake -S "$work" -B "$src/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$qt.partial" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_icu=OFF -DFEATURE_system_zlib=OFF -DINPUT_openssl=no \
    -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF
  cmake --build "$src/build" -j"$jobs"
  rm -rf "$qt.partial"
  cmake --install "$src/build"
  mv "$qt.partial" "$qt"
  rm -rf "$src"
}

if [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  if [ -n "${TQ5_QT_PREBUILT:-}" ] && [ -f "$TQ5_QT_PREBUILT" ]; then
    echo "windows: unpacking $TQ5_QT_PREBUILT into $(dirname "$qt")" >&2
    mkdir -p "$(dirname "$qt")"
    tar -xJf "$TQ5_QT_PREBUILT" -C "$(dirname "$qt")"
    [ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] ||
      { echo "windows: $TQ5_QT_PREBUILT holds no $(basename "$qt")" >&2; exit 1; }
  else
    build_qt
  fi
fi

# The offscreen platform of the tests has no system fonts on Windows: it reads the Qt folder's
# lib/fonts, which gets the fonts the Linux tests see through fontconfig.
mkdir -p "$qt/lib/fonts"
cp -u /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf /usr/share/fonts/truetype/liberation2/LiberationSans-*.ttf \
  "$qt/lib/fonts/"
# Wine's Tahoma (fonts-wine), the dialog font Wine names: the tests then measure their windows in
# the font the installed program draws in under Wine.
dpkg -L fonts-wine | grep -i '/tahoma[^/]*\.ttf$' | while read -r font; do cp -u "$font" "$qt/lib/fonts/"; done

# Qt's German and French words (buttons of message boxes, file dialogs), where the Windows Qt looks.
mkdir -p "$qt/translations"
cp -u /usr/share/qt6/translations/qtbase_de.qm /usr/share/qt6/translations/qtbase_fr.qm "$qt/translations/"

# SQLite's amalgamation from Debian's source package (with Debian's patches applied).
sqlite="$cache/sqlite-$(dpkg-query -W -f='${Version}' libsqlite3-dev)"
if [ ! -f "$sqlite/sqlite3.c" ]; then
  echo "windows: making SQLite's amalgamation from Debian's source package into $sqlite" >&2
  src="$cache/src/sqlite3"
  work=$(debian_source sqlite3 libsqlite3-dev)
  mkdir -p "$src/build"
  (cd "$src/build" && "$work/configure" -q >/dev/null && make -s sqlite3.c)
  mkdir -p "$sqlite.partial"
  cp "$src/build/sqlite3.c" "$src/build/sqlite3.h" "$sqlite.partial/"
  mv "$sqlite.partial" "$sqlite"
  rm -rf "$src"
fi

# HarfBuzz, for the font subsets of PDF/A reports, from Debian's source package: its two
# amalgamated sources are compiled by our CMake.
harfbuzz="$cache/harfbuzz-$(dpkg-query -W -f='${Version}' libharfbuzz-dev)"
if [ ! -f "$harfbuzz/src/harfbuzz-subset.cc" ]; then
  echo "windows: fetching HarfBuzz from Debian's source package into $harfbuzz" >&2
  src="$cache/src/harfbuzz"
  work=$(debian_source harfbuzz libharfbuzz-dev)
  rm -rf "$harfbuzz.partial" && mkdir -p "$harfbuzz.partial"
  cp -r "$work/src" "$harfbuzz.partial/"
  mv "$harfbuzz.partial" "$harfbuzz"
  rm -rf "$src"
fi

# Both compiled once into the cache (cmake/windows/vendored), for this compiler; every build links them.
vendored="$cache/vendored-mingw$(x86_64-w64-mingw32-g++-posix -dumpfullversion)-$(basename "$sqlite")-$(basename "$harfbuzz")"
if [ ! -f "$vendored/lib/libtq5_harfbuzz.a" ]; then
  echo "windows: compiling SQLite and HarfBuzz for Windows into $vendored" >&2
  rm -rf "$cache/src/vendored" "$vendored.partial"
  cmake -S cmake/windows/vendored -B "$cache/src/vendored" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DTQ5_SQLITE_SOURCE="$sqlite" -DTQ5_HARFBUZZ_SOURCE="$harfbuzz" \
    -DCMAKE_INSTALL_PREFIX="$vendored.partial" >/dev/null
  cmake --build "$cache/src/vendored" -j"$jobs"
  cmake --install "$cache/src/vendored" >/dev/null
  rm -rf "$vendored" && mv "$vendored.partial" "$vendored"
  rm -rf "$cache/src/vendored"
fi

export TQ5_WIN_QT="$qt"
# The build lists each test executable's classes by running it under Wine: in a prefix of the
# build's own (not the user's ~/.wine), made again when an earlier one was left half made.
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$(pwd)/build-win/wine-build"
  if [ ! -f "$WINEPREFIX/.tq5-ready" ]; then
    echo "windows: making the build's Wine prefix $WINEPREFIX" >&2
    rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
    WINEDEBUG=-all wineboot -i >/dev/null 2>&1
    . scripts/wine-prefix.sh
    wine_own_folders
    wineserver -w
    WINEDEBUG=-all wine cmd /c exit >/dev/null 2>&1 || { echo "windows: Wine does not start in $WINEPREFIX" >&2; exit 1; }
    touch "$WINEPREFIX/.tq5-ready"
  fi
fi
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTQ5_WIN_QT="$qt" \
  -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DTQ5_VENDORED_PREFIX="$vendored" \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
cmake --build build-win -j"$jobs"
