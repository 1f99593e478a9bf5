#!/usr/bin/env bash
# The first run's hand-over, as a user meets it: a fresh install shows the tutorial; after a few
# seconds on it the user goes to its last page and presses Start Browsing (End, Tab, Enter, the
# tutorial's own keys). Timed from the Enter key until the window shows the start page as it looks
# once everything has settled: the window is captured over and over (ImageMagick's `import`, each
# capture takes some tens of milliseconds, which bounds the resolution), and the first capture that
# matches the last one (fewer than 0.5 % of sampled pixels differ) marks the page as shown, provided
# the last one shows text at all. On a loaded machine the captures come further apart: their count
# is printed beside the times.
#
#   bench/first-run.sh [RUNS]        (default 5; without a display it runs itself under Xvfb)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build_dir=${QUORVILANDER_BUILD_DIR:-build}
app="$build_dir/bin/quorvilander"
for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/setup.sh --bench)" >&2; exit 1; }
done
[ -x "$app" ] || { echo "missing: $app (build first)" >&2; exit 1; }

. scripts/bench-display.sh "$0" "$@"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Milliseconds from Enter until the capture matches the settled page, and the number of captures.
one_run() {
  local run_dir=$1 pid window start enter n=0
  # A fresh install: no preferences, no state, no caches (the graphics driver's compiled shaders
  # among them).
  export XDG_CONFIG_HOME="$run_dir/config" XDG_STATE_HOME="$run_dir/state" XDG_CACHE_HOME="$run_dir/cache" \
         XDG_DATA_HOME="$run_dir/data"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$run_dir/captures"
  "$app" > /dev/null 2>&1 &
  pid=$!
  window=
  for ((poll = 0; poll < 1000; poll++)); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
    [ -z "$window" ] || break
    sleep 0.02
  done
  [ -n "$window" ] || { echo "the window did not appear" >&2; kill "$pid"; return 1; }
  # The user reads the tutorial for a while.
  sleep 3
  xdotool key --window "$window" End
  sleep 1
  xdotool key --window "$window" Tab
  sleep 0.3
  enter=$(now_ms)
  xdotool key --window "$window" Return
  start=$(now_ms)
  while (( $(now_ms) - start < 10000 )); do
    local t=$(now_ms)
    import -silent -window "$window" -depth 8 "rgb:$run_dir/captures/$((t - enter))" 2>/dev/null || true
    n=$((n + 1))
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  python3 - "$run_dir/captures" "$enter" <<'PY'
import os, sys
folder = sys.argv[1]
shots = sorted((int(name), os.path.join(folder, name)) for name in os.listdir(folder) if name.lstrip('-').isdigit())
final = open(shots[-1][1], 'rb').read()
samples = range(0, len(final) - 3, 3 * 97)  # every 97th pixel
def differs(path):
    data = open(path, 'rb').read()
    if len(data) != len(final):
        return 1.0
    return sum(data[i:i + 3] != final[i:i + 3] for i in samples) / len(samples)
# The last capture counts as the page only when it shows text: dark pixels beyond the few of the
# bars' icons. Otherwise the page did not show within the time given.
dark = sum(sum(final[i:i + 3]) < 3 * 100 for i in samples) / len(samples)
shown = None
if dark >= 0.01:
    shown = next((t for t, path in shots if t >= 0 and differs(path) < 0.005), None)
print(shown if shown is not None else 'none', len(shots))
PY
}

: > "$scratch/results"
for ((i = 1; i <= runs; i++)); do
  rm -rf "$scratch/run"
  mkdir -p "$scratch/run"
  one_run "$scratch/run" >> "$scratch/results"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "first run, Start Browsing to the start page shown, $runs runs (milliseconds):"
echo "  median $(awk '$1 != "none" {print $1}' "$scratch/results" | median)   each: $(awk '{printf "%s ", $1}' "$scratch/results")" \
     "(none: no text within 10 s)"
echo "  captures a run: $(awk '{printf "%s ", $2}' "$scratch/results")"
