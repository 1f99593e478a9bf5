#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the UI tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
. scripts/display-env.sh
build_dir=${QUORVILANDER_BUILD_DIR:-build}
cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  ctest --output-on-failure --parallel 2 --timeout 300 2> >(grep -v -E '^dbus-daemon|SpiRegistry' >&2)
