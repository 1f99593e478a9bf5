#!/usr/bin/env bash
# Reader view, side by side: from Ctrl+Alt+R typed on the X display to the reader view drawn, for
# Quorvilander and for GNOME Web (Debian's epiphany-browser, whose reader mode has the same key) on
# the same article served from 127.0.0.1. Each run starts both browsers afresh, in alternation, so
# that both see the same machine. "Drawn" is the first screenshot of the window (polled with
# ImageMagick's import) that equals the window's settled picture after the key. Also reported for
# Quorvilander: its web processes and the memory (resident set) of the app and its web processes
# before and after reader view.
# Budget: Quorvilander's median no slower than GNOME Web's.
#
#   bench/reader.sh [RUNS]        (default 7; without a display it runs itself under Xvfb)
#
# With QUORVILANDER_BENCH_FRAMES set to a folder, each run's settled reader picture is kept there
# (NAME-RUN.png), to check that what was timed is the reader view.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
build_dir=${QUORVILANDER_BUILD_DIR:-build}
app="$(realpath "$build_dir/bin/quorvilander")"
tool="$(realpath "$build_dir/bin/quorvilander-tool")"
article="$(realpath tests/data/reader/cluttered-article.html)"

# The bench's own tools: GNOME Web to compare with, xdotool to type and find windows.
needed=()
command -v epiphany >/dev/null || needed+=(epiphany-browser)
command -v xdotool >/dev/null || needed+=(xdotool)
command -v import >/dev/null || needed+=(imagemagick)
if [ ${#needed[@]} -gt 0 ]; then
  SUDO=$([ "$(id -u)" -eq 0 ] || echo sudo)
  $SUDO apt-get install -y -qq --no-install-recommends "${needed[@]}"
fi
[ -x "$app" ] || { echo "missing: $app (build first)" >&2; exit 1; }

if [ -z "${QUORVILANDER_BENCH_INNER:-}" ]; then
  . scripts/display-env.sh
  export QUORVILANDER_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" "$@" 2> >(grep -v -E '^dbus-daemon|SpiRegistry' >&2)
fi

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
for _ in $(seq 50); do curl -sf "$url" >/dev/null 2>&1 && break; sleep 0.1; done

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
shot() { import -silent -window "$1" "$2" 2>/dev/null; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = "0" ]; }

# Waits until the window's picture has not changed for a second; leaves it in $2.
settle() {
  local window=$1 out=$2 still=0
  shot "$window" "$out"
  while [ $still -lt 5 ]; do
    sleep 0.2
    shot "$window" "$scratch/next.png"
    if same "$out" "$scratch/next.png"; then still=$((still + 1)); else still=0; cp "$scratch/next.png" "$out"; fi
  done
}

# The resident memory (kB) of a process and every process below it, and its web processes.
tree_pids() { echo "$1"; for child in $(pgrep -P "$1" || true); do tree_pids "$child"; done; }
tree_rss() { local total=0; for pid in $(tree_pids "$1"); do total=$((total + $(awk '/VmRSS/ { print $2 }' /proc/$pid/status 2>/dev/null || echo 0))); done; echo $total; }
web_processes() { local n=0; for pid in $(tree_pids "$1"); do [ "$(cat /proc/$pid/comm 2>/dev/null)" = "WebKitWebProces" ] && n=$((n + 1)); done; echo $n; }

# One run: starts the browser, waits for the article to be drawn, types Ctrl+Alt+R, polls the
# window until it shows its settled reader picture; prints the milliseconds.
measure() {
  local name=$1; shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  local window
  window=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1)
  xdotool windowsize "$window" 360 720 windowactivate --sync "$window" windowfocus --sync "$window" 2>/dev/null || true
  sleep 2
  settle "$window" "$scratch/page.png"
  if [ "$name" = quorvilander ]; then
    echo "$(web_processes "$pid") $(tree_rss "$pid")" > "$scratch/before"
  fi
  local frames=() times=() start
  start=$(now_ms)
  # Through XTest to the focused window, as a keyboard would (a sent event is one GTK may ignore).
  xdotool key ctrl+alt+r
  for i in $(seq 0 60); do
    shot "$window" "$scratch/frame$i.png"
    times[$i]=$(( $(now_ms) - start ))
    frames[$i]="$scratch/frame$i.png"
    if [ $i -ge 3 ] && same "${frames[$i]}" "${frames[$((i - 1))]}" && same "${frames[$i]}" "${frames[$((i - 2))]}" &&
       ! same "${frames[$i]}" "$scratch/page.png"; then
      break
    fi
  done
  local last=${frames[$i]} drawn=""
  if [ -n "${QUORVILANDER_BENCH_FRAMES:-}" ]; then
    mkdir -p "$QUORVILANDER_BENCH_FRAMES"
    cp "$last" "$QUORVILANDER_BENCH_FRAMES/$name-$run.png"
  fi
  for j in $(seq 0 "$i"); do
    if same "${frames[$j]}" "$last"; then drawn=${times[$j]}; break; fi
  done
  if [ "$name" = quorvilander ]; then
    echo "$(web_processes "$pid") $(tree_rss "$pid")" > "$scratch/after"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 1
  echo "${drawn:-NA}"
}

median() { grep -v NA | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$scratch/app.times"
: > "$scratch/web.times"
for ((run = 1; run <= runs; run++)); do
  measure quorvilander "$app" "$url" >> "$scratch/app.times"
  measure epiphany epiphany --private-instance "$url" >> "$scratch/web.times"
  echo "run $run: quorvilander $(tail -1 "$scratch/app.times") ms, GNOME Web $(tail -1 "$scratch/web.times") ms"
  read -r processes_before rss_before < "$scratch/before"
  read -r processes_after rss_after < "$scratch/after"
  echo "  quorvilander web processes $processes_before -> $processes_after, memory ${rss_before} kB -> ${rss_after} kB"
done
app_median=$(median < "$scratch/app.times")
web_median=$(median < "$scratch/web.times")
echo "median key to reader drawn: quorvilander ${app_median} ms, GNOME Web ${web_median} ms"
awk -v a="$app_median" -v w="$web_median" 'BEGIN { printf "ratio quorvilander / GNOME Web: %.2f (budget: at most 1.00)\n", a / w }'
