#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang (ASan + UBSan) and runs them.
#   scripts/fuzz.sh                    every target for a fixed number of executions from its seeds
#                                      (the smoke test CI runs)
#   scripts/fuzz.sh TARGET [OPTION...] one target (csv_reader, invoke, ...) with libFuzzer's options,
#                                      e.g. -max_total_time=3600 -jobs=4
# New inputs go to build-fuzz/corpus/TARGET and findings to build-fuzz/findings/; the seeds in
# fuzz/corpus stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh --fuzz
root=$PWD
build=$root/build-fuzz
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOTVIA_FUZZ=ON -DPLOTVIA_TESTS=OFF \
      -DPLOTVIA_BENCH=OFF >/dev/null
cmake --build "$build" -j"${PLOTVIA_JOBS:-$(nproc)}" --target fuzzers >/dev/null
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"
mkdir -p "$build/findings" "$build/logs"

# Options each target always gets: the storm needs long inputs from the start.
target_options() {
  case "$1" in
    invoke) echo "-len_control=0 -max_len=4096" ;;
    *) echo "-max_len=16384" ;;
  esac
}

# Each target runs in a scratch directory of its own: whatever a call under test writes lands there.
run_target() { # target, then libFuzzer options
  local target=$1
  shift
  mkdir -p "$build/corpus/$target" "$build/work/$target"
  # shellcheck disable=SC2046
  (cd "$build/work/$target" &&
   "$build/fuzz/fuzz_$target" $(target_options "$target") -timeout=25 \
       -artifact_prefix="$build/findings/$target-" "$@" "$build/corpus/$target" \
       "$root/fuzz/corpus/$target")
}

if [ $# -gt 0 ]; then
  run_target "$@"
  exit
fi

# The smoke test: a fixed seed and number of executions per target, all at once.
declare -A runs=([csv_reader]=40000 [registry_file]=1500 [property_bag]=40000 [image_png]=100000
                 [image_jpeg]=5000 [image_bmp]=40000 [image_gif]=10000 [invoke]=1500
                 [mqtt_payload]=40000)
declare -A pids=()
for target in "${!runs[@]}"; do
  run_target "$target" -seed=1 -runs="${runs[$target]}" >"$build/logs/$target.log" 2>&1 &
  pids[$target]=$!
done
failed=0
for target in "${!pids[@]}"; do
  if wait "${pids[$target]}"; then
    echo "fuzz $target: ${runs[$target]} runs, $(grep -o 'cov: [0-9]*' "$build/logs/$target.log" | tail -1)"
  else
    failed=1
    echo "fuzz $target FAILED (log: $build/logs/$target.log):"
    grep -v -E '^#[0-9]+ +(NEW|REDUCE|pulse)' "$build/logs/$target.log" | tail -40
  fi
done
exit $failed
