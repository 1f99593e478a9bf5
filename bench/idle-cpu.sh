#!/usr/bin/env bash
# CPU the app's own process uses while nothing happens, on each screen: the four tutorial pages, the
# browser page, the text-size panel, the settings, the tab switcher and the history. The real app
# runs under Xvfb in a fresh store; xdotool turns the pages and opens the screens as a user's keys
# do; after a settling pause the process's user and system time (/proc/PID/stat) is read at the
# start and the end of the measured span. Budget: under 0.5 % of a core on every screen. The
# tutorial's picture pages also get a line for the seconds their pictures alternate after arriving.
#
#   bench/idle-cpu.sh [SECONDS]     (default 10; without a display it runs itself under Xvfb;
#                                    needs xdotool: scripts/setup.sh --bench)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
settle=${QUORVILANDER_SETTLE:-8}
build_dir=${QUORVILANDER_BUILD_DIR:-build}
app="$(realpath "$build_dir/bin/quorvilander")"
tool="$(realpath "$build_dir/bin/quorvilander-tool")"
command -v xdotool >/dev/null || { echo "missing: xdotool (scripts/setup.sh --bench)" >&2; exit 1; }

. scripts/bench-display.sh "$0" "$@"

scratch=$(mktemp -d)
pid=
cleanup() { [ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
ticks_per_second=$(getconf CLK_TCK)

fresh_store() {
  rm -rf "$scratch/xdg"
  export XDG_CONFIG_HOME="$scratch/xdg/config" XDG_STATE_HOME="$scratch/xdg/state" \
         XDG_CACHE_HOME="$scratch/xdg/cache" XDG_DATA_HOME="$scratch/xdg/data"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
}

start_app() {
  "$app" >/dev/null 2>&1 &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  xdotool windowfocus --sync "$window"
  sleep "$settle"
}

stop_app() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# Prints the name and the share of one core used over the next SPAN seconds.
measure_span() {
  local name=$1 span=$2 before after
  before=$(cpu_ticks)
  sleep "$span"
  after=$(cpu_ticks)
  printf '| %-22s | %6.2f %% |\n' "$name" "$(awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$span" \
    'BEGIN { print 100 * t / hz / s }')"
}

# Waits, then prints the screen's name and the share of one core used over the span.
measure() {
  local name=$1
  sleep "$settle"
  measure_span "$name" "$seconds"
  if [ -n "${QUORVILANDER_IDLE_SCREENSHOTS:-}" ]; then
    import -window root "$QUORVILANDER_IDLE_SCREENSHOTS/idle-${name// /-}.png" 2>/dev/null || true
  fi
}

key() { xdotool key --clearmodifiers "$@"; }

echo "idle CPU of the app process, ${seconds} s per screen after ${settle} s settling (share of one core):"
echo "| screen                 | CPU      |"
echo "|------------------------|----------|"

fresh_store
start_app
measure "tutorial page 1"
for page in 2 3 4; do
  key Right
  # Pages 2 and 3 show their pictures alternating for a few seconds after arriving: that span is
  # given on its own line, not as idle.
  case $page in 2|3) measure_span "page $page, pictures" 7; settle_left=$((settle > 7 ? settle - 7 : 0)) ;; *) settle_left=$settle ;; esac
  sleep "$settle_left"
  measure_span "tutorial page $page" "$seconds"
done
key Tab Return
measure "browser page"
stop_app

# The text-size panel: the bar's button, reached by clicking where it sits in the bottom bar.
"$tool" prefs set SAW_TUTORIAL bool true >/dev/null
for screen in "text-size panel:click" "settings:ctrl+comma" "tab switcher:ctrl+shift+o" "history:ctrl+h"; do
  start_app
  name=${screen%%:*}
  action=${screen#*:}
  if [ "$action" = click ]; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # Back, forward, reload, text size, tabs, settings share the bottom bar's width.
    xdotool mousemove --window "$window" $((WIDTH * 7 / 12)) $((HEIGHT - 24)) click 1
  else
    key "$action"
  fi
  measure "$name"
  stop_app
done
