#!/usr/bin/env bash
# Installs what is missing, builds, and starts the browser. Without a display the browser runs
# under Xvfb, a screenshot of its window is saved once the start page is drawn, and it stops.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh quorvilander quorvilander-tool
. scripts/display-env.sh
build_dir=${QUORVILANDER_BUILD_DIR:-build}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build_dir/bin/quorvilander" "$@"
fi
mkdir -p screenshots
shot="$(pwd)/screenshots/quorvilander-window.png"
echo "No display found: running Quorvilander under Xvfb to take a screenshot of its window."
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  "$build_dir/bin/quorvilander" --screenshot="$shot" "$@" 2> >(grep -v -E '^dbus-daemon|SpiRegistry' >&2)
echo "Open $shot to see the window, or run this command again on a machine with a display."
