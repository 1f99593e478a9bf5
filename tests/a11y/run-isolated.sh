#!/usr/bin/env bash
# Runs the AT-SPI test on a display, session bus and runtime folder of its own, so that an
# accessibility bus that other programs started (and whose socket may be gone) is never met.
set -uo pipefail
runtime=$(mktemp -d)
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  /usr/bin/python3 "$(dirname "$0")/atspi_test.py" "$@"
status=$?
rm -rf "$runtime"
exit $status
