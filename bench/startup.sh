#!/usr/bin/env bash
# Start-up time, side by side: from process start to the built-in start page loaded and drawn, for
# Quorvilander (--exit-after-load: it quits after the first frame painted once the page has loaded)
# and for WebKitGTK's own MiniBrowser (--exit-after-load: it quits when the load finishes) on the
# same file. Each run is a fresh process; the two alternate so that both see the same machine.
# Budget: Quorvilander's median within 1.5 times MiniBrowser's.
#
#   bench/startup.sh [RUNS]        (default 15; without a display it runs itself under Xvfb)
#
# With QUORVILANDER_BASELINE set to another build's quorvilander binary (an earlier version), that
# binary is timed in the same interleaved runs and its median is reported beside the others.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
build_dir=${QUORVILANDER_BUILD_DIR:-build}
app="$build_dir/bin/quorvilander"
tool="$build_dir/bin/quorvilander-tool"
minibrowser=/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser
page="file://$(realpath "$build_dir/share/quorvilander/defaultPage.html")"

for program in "$app" "$tool" "$minibrowser"; do
  [ -x "$program" ] || { echo "missing: $program (build first; MiniBrowser comes with libwebkitgtk-6.0-4)" >&2; exit 1; }
done

if [ -z "${QUORVILANDER_BENCH_INNER:-}" ]; then
  . scripts/display-env.sh
  export QUORVILANDER_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" "$@" 2> >(grep -v -E '^dbus-daemon|SpiRegistry' >&2)
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache" \
       XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
# The start page is the first screen once the tutorial has been seen.
"$tool" prefs set SAW_TUTORIAL bool true >/dev/null

milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One untimed run of each fills the file system cache and the stores.
milliseconds "$app" --exit-after-load >/dev/null
milliseconds "$minibrowser" --exit-after-load "$page" >/dev/null
baseline=${QUORVILANDER_BASELINE:-}
if [ -n "$baseline" ]; then
  milliseconds "$baseline" --exit-after-load >/dev/null
fi

: > "$scratch/app.times"
: > "$scratch/minibrowser.times"
: > "$scratch/baseline.times"
for ((i = 1; i <= runs; i++)); do
  if (( i % 2 )); then
    milliseconds "$app" --exit-after-load >> "$scratch/app.times"
    milliseconds "$minibrowser" --exit-after-load "$page" >> "$scratch/minibrowser.times"
    [ -z "$baseline" ] || milliseconds "$baseline" --exit-after-load >> "$scratch/baseline.times"
  else
    [ -z "$baseline" ] || milliseconds "$baseline" --exit-after-load >> "$scratch/baseline.times"
    milliseconds "$minibrowser" --exit-after-load "$page" >> "$scratch/minibrowser.times"
    milliseconds "$app" --exit-after-load >> "$scratch/app.times"
  fi
done

app_median=$(median < "$scratch/app.times")
mini_median=$(median < "$scratch/minibrowser.times")
app_min=$(sort -n "$scratch/app.times" | head -1)
mini_min=$(sort -n "$scratch/minibrowser.times" | head -1)
ratio=$(awk -v a="$app_median" -v m="$mini_median" 'BEGIN { printf "%.2f", a / m }')
echo "start to start page drawn, $runs runs each (milliseconds):"
printf '  %-12s median %6s   min %6s\n' quorvilander "$app_median" "$app_min" minibrowser "$mini_median" "$mini_min"
echo "  ratio (median) $ratio, budget 1.50: $(awk -v r="$ratio" 'BEGIN { print (r <= 1.5) ? "within" : "over" }')"
if [ -n "$baseline" ]; then
  base_median=$(median < "$scratch/baseline.times")
  printf '  %-12s median %6s   min %6s   ratio to minibrowser %s\n' baseline "$base_median" \
    "$(sort -n "$scratch/baseline.times" | head -1)" "$(awk -v a="$base_median" -v m="$mini_median" 'BEGIN { printf "%.2f", a / m }')"
fi
