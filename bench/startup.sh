#!/usr/bin/env bash
# Start-up time, side by side: from process start to the built-in start page loaded and drawn, for
# Quorvilander (--exit-after-load: it quits after the first frame painted once the page has loaded)
# and for WebKitGTK's own MiniBrowser (--exit-after-load: it quits when the load finishes) on the
# same file. Each run is a fresh process; the two alternate so that both see the same machine.
# Budget: Quorvilander's median at most MiniBrowser's, and below GNOME Web's.
#
#   bench/startup.sh [RUNS]        (default 15; without a display it runs itself under Xvfb)
#
# With QUORVILANDER_BASELINE set to another build's quorvilander binary (an earlier version), that
# binary is timed in the same interleaved runs and its median is reported beside the others.
#
# With QUORVILANDER_HISTORY_RECORDS=N the app is also timed, in the same rounds, on a second store
# that holds N history records as the app stores them (one appended piece a visit), beside the
# store with one record. Budget: N = 1,000,000 within 1.2 times the one-record start.
#
# GNOME Web (epiphany-browser, installed by `scripts/setup.sh --bench`) has no option to quit after a
# load, so it and MiniBrowser are also timed a second way in the same rounds: from process start
# until a window titled like the start page (its <title>) exists, polled with xdotool every 10 ms,
# then the process is ended. MiniBrowser, timed both ways, links the two comparisons.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
build_dir=${QUORVILANDER_BUILD_DIR:-build}
app="$build_dir/bin/quorvilander"
tool="$build_dir/bin/quorvilander-tool"
minibrowser=/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser
page="file://$(realpath "$build_dir/share/quorvilander/defaultPage.html")"
page_title=$(sed -n 's:.*<title>\(.*\)</title>.*:\1:p' "$build_dir/share/quorvilander/defaultPage.html" | head -1)
epiphany=$(command -v epiphany-browser || true)
if [ -n "$epiphany" ] && ! command -v xdotool >/dev/null; then
  echo "xdotool is missing (scripts/setup.sh --bench): GNOME Web is left out" >&2
  epiphany=
fi

for program in "$app" "$tool" "$minibrowser"; do
  [ -x "$program" ] || { echo "missing: $program (build first; MiniBrowser comes with libwebkitgtk-6.0-4)" >&2; exit 1; }
done

. scripts/bench-display.sh "$0" "$@"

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

# Milliseconds from start until a window with the page's title exists; the program is then ended.
until_titled() {
  local start end pid
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  for ((poll = 0; poll < 3000; poll++)); do
    if xdotool search --onlyvisible --name "^${page_title}\$" >/dev/null 2>&1; then
      break
    fi
    sleep 0.01
  done
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A store with `count` visits, written the way the app appends them but in one transaction.
fill_history() {
  local count=$1
  "$tool" prefs set QUORVILANDER_HISTORY string "" >/dev/null
  python3 - "$XDG_CONFIG_HOME/quorvilander/preferences.sqlite3" "$count" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = ((json.dumps({"title": f"Article number {i} - A reasonably long page title | Example News",
                     "url": f"https://news.example.org/2024/section/article-{i}?ref=front",
                     "date": 700000000.0 + i * 300.0}) + "<!iEND!i>",) for i in range(int(sys.argv[2])))
db.executemany("INSERT INTO appended_text (key, piece) VALUES ('QUORVILANDER_HISTORY', ?)", rows)
db.commit()
PY
}
fill_history 1
history_records=${QUORVILANDER_HISTORY_RECORDS:-}
large_config="$scratch/large-config"
if [ -n "$history_records" ]; then
  mkdir -p "$large_config"
  XDG_CONFIG_HOME="$large_config" "$tool" prefs set SAW_TUTORIAL bool true >/dev/null
  XDG_CONFIG_HOME="$large_config" fill_history "$history_records"
fi
with_large_history() { XDG_CONFIG_HOME="$large_config" "$@"; }

# One untimed run of each fills the file system cache and the stores.
milliseconds "$app" --exit-after-load >/dev/null
milliseconds "$minibrowser" --exit-after-load "$page" >/dev/null
baseline=${QUORVILANDER_BASELINE:-}
if [ -n "$baseline" ]; then
  milliseconds "$baseline" --exit-after-load >/dev/null
fi

: > "$scratch/large.times"
: > "$scratch/epiphany.times"
: > "$scratch/minibrowser-titled.times"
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
  if [ -n "$history_records" ]; then
    milliseconds with_large_history "$app" --exit-after-load >> "$scratch/large.times"
  fi
  if [ -n "$epiphany" ]; then
    if (( i % 2 )); then
      until_titled "$epiphany" --private-instance "$page" >> "$scratch/epiphany.times"
      until_titled "$minibrowser" "$page" >> "$scratch/minibrowser-titled.times"
    else
      until_titled "$minibrowser" "$page" >> "$scratch/minibrowser-titled.times"
      until_titled "$epiphany" --private-instance "$page" >> "$scratch/epiphany.times"
    fi
  fi
done

app_median=$(median < "$scratch/app.times")
mini_median=$(median < "$scratch/minibrowser.times")
app_min=$(sort -n "$scratch/app.times" | head -1)
mini_min=$(sort -n "$scratch/minibrowser.times" | head -1)
ratio=$(awk -v a="$app_median" -v m="$mini_median" 'BEGIN { printf "%.2f", a / m }')
echo "start to start page drawn, $runs runs each (milliseconds):"
printf '  %-12s median %6s   min %6s\n' quorvilander "$app_median" "$app_min" minibrowser "$mini_median" "$mini_min"
echo "  ratio (median) $ratio, budget 1.00: $(awk -v r="$ratio" 'BEGIN { print (r <= 1.0) ? "within" : "over" }')"
if [ -n "$history_records" ]; then
  large_median=$(median < "$scratch/large.times")
  printf '  %-12s median %6s   min %6s   ratio to one record %s\n' "history $history_records" "$large_median" \
    "$(sort -n "$scratch/large.times" | head -1)" "$(awk -v a="$large_median" -v m="$app_median" 'BEGIN { printf "%.2f", a / m }')"
fi
if [ -n "$epiphany" ]; then
  epiphany_median=$(median < "$scratch/epiphany.times")
  mini_titled=$(median < "$scratch/minibrowser-titled.times")
  echo "start to a window titled like the page, $runs runs each (milliseconds):"
  printf '  %-12s median %6s   min %6s\n' gnome-web "$epiphany_median" "$(sort -n "$scratch/epiphany.times" | head -1)" \
    minibrowser "$mini_titled" "$(sort -n "$scratch/minibrowser-titled.times" | head -1)"
  echo "  gnome-web / minibrowser $(awk -v a="$epiphany_median" -v m="$mini_titled" 'BEGIN { printf "%.2f", a / m }');" \
    "quorvilander / minibrowser (above) $ratio"
fi
if [ -n "$baseline" ]; then
  base_median=$(median < "$scratch/baseline.times")
  printf '  %-12s median %6s   min %6s   ratio to minibrowser %s\n' baseline "$base_median" \
    "$(sort -n "$scratch/baseline.times" | head -1)" "$(awk -v a="$base_median" -v m="$mini_median" 'BEGIN { printf "%.2f", a / m }')"
fi
