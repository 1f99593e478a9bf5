#!/usr/bin/env bash
# Configures and builds Quorvilander into build/ (or $QUORVILANDER_BUILD_DIR). With target names
# (e.g. `quorvilander quorvilander-tool`) it builds only those and what they need.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUORVILANDER_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
