#!/usr/bin/env bash
# Fuzzes the parsers of outside input with libFuzzer, AddressSanitizer and UBSan: each target runs
# for FUZZ_SECONDS (60 by default) from its stored inputs in fuzz/corpus. Inputs that crash or break
# a property are written to build-fuzz/artifacts/; new inputs the fuzzer found stay in
# build-fuzz/corpus/ (copy the useful ones into fuzz/corpus).
#   ./scripts/fuzz.sh [TARGET...]     targets: HistoryText RemoteDocument TypedAddress VideoFrame
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --fuzz
build_dir=${QUORVILANDER_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(HistoryText RemoteDocument TypedAddress VideoFrame)
fi

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVILANDER_FUZZERS=ON -DQUORVILANDER_BUILD_TESTS=OFF -DQUORVILANDER_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]/#/Fuzz}"

mkdir -p "$build_dir/artifacts"
failed=()
for target in "${targets[@]}"; do
  corpus="$build_dir/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: ${seconds} s"
  if ! "$build_dir/bin/Fuzz$target" "$corpus" "fuzz/corpus/$target" -max_total_time="$seconds" \
      -artifact_prefix="$build_dir/artifacts/$target-" -print_final_stats=1 2> "$build_dir/$target.log"; then
    failed+=("$target")
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$build_dir/$target.log" || true
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Failed: ${failed[*]} (see $build_dir/<target>.log and $build_dir/artifacts/)" >&2
  exit 1
fi
echo "No failures."
