#!/usr/bin/env bash
# Builds everything and runs every test headless, each test class as its own CTest entry, as many
# at a time as the machine has cores (JOBS=n to choose). Options go to ctest, e.g. -R tst_card.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --timeout 900 -j"${JOBS:-$(nproc)}" "$@"
