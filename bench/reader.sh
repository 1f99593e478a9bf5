#!/usr/bin/env bash
# Reader view, side by side: from Ctrl+Alt+R to the reader view drawn, for Quorvilander and for
# GNOME Web (Debian's epiphany-browser, whose reader mode has the same key) on the same article,
# the cluttered news article of the tests, served from 127.0.0.1.
#
# Both browsers run on an X server of the benchmark's own (Xvfb, no window manager) inside a
# network namespace of their own, where only 127.0.0.1 exists, with private data directories
# (GNOME Web: --private-instance). Each run starts a browser afresh, sizes its window (600x720,
# below) and checks that size, waits until the page has loaded (the window bears the page's title)
# and its picture has not changed for 1.5 s, then types Ctrl+Alt+R the same way for both (xdotool key --window, which goes through
# XTest to the focused window). bench/window-frames.c reads the window's picture from the X server
# every few milliseconds until it has not changed for 1.5 s while it differs from the page's in more
# than 10% of its pixels (a lit button alone is not the end): "drawn" is the first picture that
# equals that settled picture (within 0.2% of the pixels), so a blank or half-drawn picture does not
# count. A run counts only when the settled picture differs from the page's (more than 10% of the
# pixels) and is not blank; each settled picture is also compared with the first run's of the same
# browser. Runs alternate, Quorvilander then GNOME Web, so that both see the same machine.
#
# For Quorvilander it also reports the web processes and the memory (proportional set size, PSS, so
# that shared pages count once) of the app with all its processes and of its web process alone:
# before entering reader view, with the reader shown, and 5 s after leaving it again by the same key.
# Budget: Quorvilander's median no slower than GNOME Web's.
#
#   bench/reader.sh [RUNS]        (default 7)
#
# With QUORVILANDER_BENCH_FRAMES set to a folder, each run's pictures are kept there as PNG
# (NAME-RUN-before.png, -drawn.png, -settled.png), to see what was timed; with KEEP_ALL=1 also every
# distinct picture after the key (NAME-RUN-picture-N-MSms.png).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
build_dir=${QUORVILANDER_BUILD_DIR:-build}
app="$(realpath "$build_dir/bin/quorvilander")"
tool="$(realpath "$build_dir/bin/quorvilander-tool")"
frames="$(realpath "$build_dir/bin/window-frames")"
# The article: the cluttered news article of the tests, or another file (QUORVILANDER_BENCH_ARTICLE).
article="$(realpath "${QUORVILANDER_BENCH_ARTICLE:-tests/data/reader/cluttered-article.html}")"
# GNOME Web 43 does not go below about 575 px wide on this page (its header bar's minimum), so both
# windows are 600x720 unless asked otherwise (QUORVILANDER_BENCH_SIZE=WIDTHxHEIGHT).
size=${QUORVILANDER_BENCH_SIZE:-600x720}
width=${size%x*}
height=${size#*x}

missing=()
for command in epiphany xdotool xwininfo convert unshare ip; do
  command -v "$command" >/dev/null || missing+=("$command")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]} (scripts/setup.sh --bench installs them)" >&2
  exit 1
fi
for program in "$app" "$tool" "$frames"; do
  [ -x "$program" ] || { echo "missing: $program (build it first: targets quorvilander, quorvilander-tool, window-frames)" >&2; exit 1; }
done

# A network of its own (loopback only), then an X server and a session bus of its own.
case "${QUORVILANDER_BENCH_STAGE:-}" in
"")
  export QUORVILANDER_BENCH_STAGE=network
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- "$0" "$@"
  fi
  exec unshare --net --map-root-user -- "$0" "$@"
  ;;
network)
  ip link set lo up
  # A runtime directory of its own: the app's single-instance socket lives there, and a copy of the
  # app started elsewhere on the machine must not take this one's address.
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  . scripts/display-env.sh
  export QUORVILANDER_BENCH_STAGE=display
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" "$@" 2> >(grep -v -E '^dbus-daemon|SpiRegistry' >&2)
  ;;
esac

scratch=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache" \
       XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$scratch/site"
"$tool" prefs set SAW_TUTORIAL bool true >/dev/null
"$tool" prefs set REOPEN_LAST_PAGE bool false >/dev/null
cp "$article" "$scratch/site/article.html"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$scratch/site" "$port" >/dev/null 2>&1 &
server_pid=$!
url="http://127.0.0.1:$port/article.html"
title=$(sed -n 's:.*<title>\(.*\)</title>.*:\1:p' "$article" | head -1)
for _ in $(seq 50); do curl -sf "$url" >/dev/null 2>&1 && break; sleep 0.1; done
echo "article: $url (network: $(ip -brief address | awk '{ print $1, $3 }' | paste -sd ' '))"

# The process and every process below it.
tree_pids() { echo "$1"; for child in $(pgrep -P "$1" || true); do tree_pids "$child"; done; }
pss() { awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }
web_pids() { for pid in $(tree_pids "$1"); do [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = WebKitWebProces ] && echo "$pid"; done; }
# "PROCESSES TREE_KB WEB_KB": the web processes, the PSS of the whole tree and of the web processes.
memory() {
  local tree=0 web=0 count=0 pid
  for pid in $(tree_pids "$1"); do tree=$((tree + $(pss "$pid"))); done
  for pid in $(web_pids "$1"); do web=$((web + $(pss "$pid"))); count=$((count + 1)); done
  echo "$count $tree $web"
}

# The visible top-level window of the process with the largest area.
find_window() {
  local pid=$1 best="" best_area=0 window w h
  for _ in $(seq 300); do
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')" || continue
      w=$WIDTH h=$HEIGHT
      if [ $((w * h)) -gt $best_area ]; then best=$window best_area=$((w * h)); fi
    done
    [ -n "$best" ] && { echo "$best"; return; }
    sleep 0.1
  done
  return 1
}

window_size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

keep_pictures() {
  local from=$1 name=$2 picture
  [ -n "${QUORVILANDER_BENCH_FRAMES:-}" ] || return 0
  mkdir -p "$QUORVILANDER_BENCH_FRAMES"
  for picture in before drawn settled; do
    convert "$from/$picture.ppm" "$QUORVILANDER_BENCH_FRAMES/$name-$picture.png"
  done
  for picture in "$from"/picture-*.ppm; do
    if [ -e "$picture" ]; then
      convert "$picture" "$QUORVILANDER_BENCH_FRAMES/$name-$(basename "${picture%.ppm}").png"
    fi
  done
}

# One run of one browser; appends its time (or NA) to $scratch/NAME.times and prints what it saw.
measure() {
  local name=$1; shift
  local out="$scratch/$name-$run"
  mkdir -p "$out" "$out/leave"
  # The app counts its starts and asks for a review on some of them: not during the benchmark.
  if [ "$name" = quorvilander ]; then "$tool" prefs set APP_OPENED_COUNT_2 int 3 >/dev/null; fi
  "$@" >"$out/log" 2>&1 &
  local pid=$!
  local window size result drawn first pictures changed ink reference=""
  if ! window=$(find_window "$pid"); then
    echo "  $name: no window; its output:"; tail -5 "$out/log" | sed 's/^/    /'; echo NA >> "$scratch/$name.times"; kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; return
  fi
  xdotool windowsize --sync "$window" "$width" "$height" 2>/dev/null || xdotool windowsize "$window" "$width" "$height"
  xdotool windowfocus --sync "$window"
  # Loaded: both browsers name the window after the page. Then drawn: the picture holds still.
  local waited
  for ((waited = 0; waited < 300; waited++)); do
    [[ "$(xdotool getwindowname "$window" 2>/dev/null)" == *"$title"* ]] && break
    sleep 0.1
  done
  if [ "$waited" -ge 300 ]; then
    echo "  $name: the page's title never showed: run left out"
    echo NA >> "$scratch/$name.times"; kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; return
  fi
  QUIET_MS=1500 TIMEOUT_MS=30000 "$frames" --settle "$window" || true
  size=$(window_size "$window")
  if [ "$size" != "${width}x${height}" ]; then
    echo "  $name: window $size, not ${width}x${height}: run left out"
    echo NA >> "$scratch/$name.times"; kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; return
  fi
  if [ "$name" = quorvilander ]; then memory "$pid" > "$scratch/memory-before"; fi
  xdotool windowfocus --sync "$window"
  if ! result=$(MINIMUM_CHANGE_PERMILLE=100 "$frames" "$window" "$out" -- xdotool key --window "$window" ctrl+alt+r); then
    echo "  $name: the window did not change after the key"; echo NA >> "$scratch/$name.times"
    kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; return
  fi
  drawn=$(awk '/^drawn/ { print $2 }' <<<"$result")
  first=$(awk '/^first/ { print $2 }' <<<"$result")
  pictures=$(awk '/^pictures/ { print $2 }' <<<"$result")
  changed=$(awk '/^changed/ { print $2 }' <<<"$result")
  ink=$(awk '/^ink/ { print $2 }' <<<"$result")
  keep_pictures "$out" "$name-$run"
  # The settled picture against the first run's of the same browser, pixels differing in 1000.
  if [ -f "$scratch/$name-reference.ppm" ]; then
    reference=$(compare -metric AE -fuzz 10% "$out/settled.ppm" "$scratch/$name-reference.ppm" null: 2>&1 || true)
    reference=" differs from run 1's in $(( ${reference%%.*} * 1000 / (width * height) ))/1000 pixels"
  else
    cp "$out/settled.ppm" "$scratch/$name-reference.ppm"
  fi
  if [ "$changed" -lt 100 ] || [ "$ink" -lt 20 ]; then
    echo "  $name: settled picture changed ${changed}/1000 from the page, ink ${ink}/1000: not a reader view, run left out"
    echo NA >> "$scratch/$name.times"
  else
    echo "$drawn" >> "$scratch/$name.times"
    size="$size, after the key $(window_size "$window")"
    echo "  $name: window $size, drawn ${drawn} ms (first change ${first} ms, ${pictures} distinct pictures; settled picture changed ${changed}/1000 from the page, ink ${ink}/1000${reference})"
  fi
  if [ "$name" = quorvilander ]; then
    echo "$(memory "$pid")" > "$scratch/memory-shown"
    local left
    left=$(MINIMUM_CHANGE_PERMILLE=100 "$frames" "$window" "$out/leave" -- xdotool key --window "$window" ctrl+alt+r | awk '/^drawn/ { print $2 }') || left=NA
    sleep 5
    echo "$(memory "$pid")" > "$scratch/memory-after"
    local stage processes tree web
    for stage in before shown after; do
      read -r processes tree web < "$scratch/memory-$stage"
      printf '    %-6s web processes %s, app with its processes %s kB, web process %s kB\n' "$stage" "$processes" "$tree" "$web"
    done
    echo "    left reader view: page drawn again in ${left} ms"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 1
}

median() { grep -v NA | sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "NA"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$scratch/quorvilander.times"
: > "$scratch/epiphany.times"
for ((run = 1; run <= runs; run++)); do
  echo "run $run"
  measure quorvilander "$app" "$url"
  measure epiphany epiphany --private-instance "$url"
done
app_median=$(median < "$scratch/quorvilander.times")
web_median=$(median < "$scratch/epiphany.times")
echo "counted runs: quorvilander $(grep -vc NA "$scratch/quorvilander.times"), GNOME Web $(grep -vc NA "$scratch/epiphany.times")"
echo "median key to reader drawn: quorvilander ${app_median} ms, GNOME Web ${web_median} ms"
awk -v a="$app_median" -v w="$web_median" 'BEGIN { if (a == "NA" || w == "NA") print "no ratio"; else printf "ratio quorvilander / GNOME Web: %.2f (budget: at most 1.00)\n", a / w }'
