# Sourced by the benchmarks that drive a window, as `. scripts/bench-display.sh "$0" "$@"`: the
# first time through, the benchmark runs itself again under Xvfb in a D-Bus session of its own (the
# session's own chatter left out of its output); the second time through, this does nothing.
if [ -z "${QUORVILANDER_BENCH_INNER:-}" ]; then
  . scripts/display-env.sh
  export QUORVILANDER_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$@" 2> >(grep -v -E '^dbus-daemon|SpiRegistry' >&2)
fi
