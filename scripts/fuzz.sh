#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for the given seconds (default 60), one after the other. Each starts
# from its seeds (demonstration cards, language files, test fixtures) and fuzz/regress/<target>/;
# what it finds lands in build-fuzz/findings/<target>/. Minimise a finding with
#   build-fuzz/fuzz/fuzz_<target> -minimize_crash=1 -runs=10000 <file>
# and keep the result in fuzz/regress/<target>/, where tests/fuzz replays it in the normal build.
#
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(card_import inifile language customer_file worksheet pdf_strings database logo_png)
scripts/deps.sh
scripts/fuzz-deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTQ5_FUZZ=ON "${launcher[@]}"
cmake --build build-fuzz -j"${JOBS:-2}" --target "${targets[@]/#/fuzz_}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
status=0
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  findings=build-fuzz/findings/$t
  mkdir -p "$corpus" "$findings" fuzz/regress/"$t"
  build-fuzz/fuzz/fuzz_"$t" -tq5_seeds="$corpus" >/dev/null
  log=build-fuzz/findings/$t.log
  echo "== $t: $seconds s"
  if ! build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -max_len=16384 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" fuzz/regress/"$t" >"$log" 2>&1; then
    status=1
    echo "   FOUND a fault: $(ls -t "$findings" | head -1) (log $log)"
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  took=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1 || true)
  echo "   executions: $runs; corpus: $(ls "$corpus" | wc -l) files; ${took:-}"
done
exit $status
