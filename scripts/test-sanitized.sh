#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs
# every test under them; the first fault ends its test with a report. Suppressions, each with its
# reason, are in scripts/sanitizer/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ5_SANITIZE=ON "${launcher[@]}"
cmake --build build-asan -j"${JOBS:-2}"
here=$(pwd)
export QT_QPA_PLATFORM=offscreen
# A fault ends the test with the sanitizer's report and exit status 1, never through abort():
# QtTest's handler for fatal signals stays installed after its run and, entered from the leak check
# at exit, spins until the test's time is up. Faults on wild addresses are reported by the
# sanitizer too, which keeps its own handler for them; QtTest's stack dump would attach gdb.
export QTEST_DISABLE_STACK_DUMP=1
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:allow_user_segv_handler=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/scripts/sanitizer/ubsan.supp"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitizer/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure --timeout 1800 -j"${JOBS:-2}" "$@"
