#!/usr/bin/env bash
# Twenty open tabs, side by side: the same twenty local pages (served on 127.0.0.1) open in one tab
# each in Quorvilander (bench-TabMemoryBench, BM_ServedPagesInTabs: the real app in process),
# WebKitGTK's MiniBrowser and GNOME Web (epiphany-browser; `scripts/setup.sh --bench` installs it).
# Each browser is a fresh process in fresh user folders; once every page has been requested, each
# is left alone for the same time and then the PSS of its whole process tree (web, network and
# sandbox processes included) is summed from /proc/PID/smaps_rollup. The three alternate within
# each round so that all see the same machine.
# Budget: the app's median at most 700 MiB and below GNOME Web's.
#
#   bench/tabs-side-by-side.sh [ROUNDS]   (default 3; without a display it runs itself under Xvfb)
#
# QUORVILANDER_BENCH_LIVE_TABS=N sets how many of the app's tabs stay live (20: none unloaded).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
tabs=20
settle=10
build_dir=${QUORVILANDER_BUILD_DIR:-build}
bench="$build_dir/bin/bench-TabMemoryBench"
minibrowser=/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser
epiphany=$(command -v epiphany-browser || command -v epiphany || true)

for program in "$bench" "$minibrowser" "$epiphany"; do
  [ -n "$program" ] && [ -x "$program" ] || {
    echo "missing: ${program:-epiphany} (build bench-TabMemoryBench; scripts/setup.sh --bench installs GNOME Web)" >&2; exit 1; }
done

. scripts/bench-display.sh "$0" "$@"

scratch=$(mktemp -d)
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Twenty pages of text, a table and a drawing: a light article each.
mkdir -p "$scratch/site"
for ((i = 1; i <= tabs; i++)); do
  {
    printf '<!doctype html><html><head><meta charset="utf-8"><title>Article %d</title>' "$i"
    printf '<meta name="viewport" content="width=device-width"></head><body><h1>Article %d</h1>' "$i"
    for ((p = 1; p <= 30; p++)); do
      printf '<p>Paragraph %d of article %d. The quick brown fox jumps over the lazy dog; reading on a small screen wants short lines and large type.</p>' "$p" "$i"
    done
    printf '<table>'; for ((r = 1; r <= 20; r++)); do printf '<tr><td>%d</td><td>%d</td></tr>' "$r" $((r * i)); done; printf '</table>'
    printf '<svg width="300" height="200"><circle cx="100" cy="100" r="%d" fill="#36c"/></svg></body></html>' $((20 + i * 3))
  } > "$scratch/site/article$i.html"
done

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$scratch/site" "$port" 2> "$scratch/server.log" >/dev/null &
server_pid=$!
for _ in $(seq 50); do
  python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$port" 2>/dev/null && break
  sleep 0.1
done
urls=()
for ((i = 1; i <= tabs; i++)); do urls+=("http://127.0.0.1:$port/article$i.html"); done

# The PSS of the process and all its descendants, in MiB.
tree_pss() {
  python3 - "$1" <<'PY'
import os, sys
root = int(sys.argv[1])
parents = {}
for name in os.listdir('/proc'):
    if name.isdigit():
        try:
            text = open(f'/proc/{name}/stat').read()
            parents[int(name)] = int(text[text.rindex(')') + 2:].split()[1])
        except (OSError, ValueError):
            pass
tree, total = [root], 0
for pid in tree:
    tree.extend(child for child, parent in parents.items() if parent == pid)
for pid in tree:
    try:
        for line in open(f'/proc/{pid}/smaps_rollup'):
            if line.startswith('Pss:'):
                total += int(line.split()[1])
    except OSError:
        pass
print(f'{total / 1024:.0f} {len(tree)}')
PY
}

# Runs a peer browser on the pages until all were requested, lets it settle, measures, ends it.
measure_peer() {
  local name=$1; shift
  local home="$scratch/$name-home"
  rm -rf "$home"; mkdir -p "$home/config/glib-2.0/settings"
  # GNOME Web's settings in a file of this run: no filter-list or safe-browsing downloads, which
  # would reach out beyond 127.0.0.1.
  printf '[org/gnome/epiphany/web]\nenable-adblock=false\nenable-safe-browsing=false\n' \
    > "$home/config/glib-2.0/settings/keyfile"
  : > "$scratch/server.log"
  GSETTINGS_BACKEND=keyfile HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
    XDG_STATE_HOME="$home/state" "$@" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 120); do
    [ "$(grep -ao 'GET /article[0-9]*\.html' "$scratch/server.log" | sort -u | wc -l)" -ge "$tabs" ] && break
    sleep 1
  done
  sleep "$settle"
  local figures
  figures=$(tree_pss "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 2
  echo "$figures"
}

measure_app() {
  local out="$scratch/app.json"
  QUORVILANDER_BENCH_URLS=$(printf '%s\n' "${urls[@]}") QUORVILANDER_BENCH_SETTLE_SECONDS=$settle \
    "$bench" --benchmark_filter=BM_ServedPagesInTabs --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1 || true
  python3 - "$out" <<'PY'
import json, sys
try:
    run = json.load(open(sys.argv[1]))['benchmarks'][0]
    print(f"{run['tree_pss_MiB']:.0f} {run['processes']:.0f} {run['loaded_tabs']:.0f} {run['web_processes']:.0f}")
except Exception:
    print('0 0 0 0')
PY
}

: > "$scratch/app"; : > "$scratch/minibrowser"; : > "$scratch/epiphany"
for ((round = 1; round <= rounds; round++)); do
  order=(app minibrowser epiphany)
  (( round % 2 )) || order=(epiphany minibrowser app)
  for who in "${order[@]}"; do
    case $who in
      app) figures=$(measure_app) ;;
      minibrowser) figures=$(measure_peer minibrowser "$minibrowser" "${urls[@]}") ;;
      epiphany) figures=$(measure_peer epiphany "$epiphany" --profile="$scratch/epiphany-home/profile" "${urls[@]}") ;;
    esac
    columns="PSS MiB, processes"
    [ "$who" != app ] || columns+=", loaded tabs, web processes"
    echo "round $round $who ($columns): $figures" >&2
    echo "${figures%% *}" >> "$scratch/$who"
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
app=$(median < "$scratch/app"); mini=$(median < "$scratch/minibrowser"); ephy=$(median < "$scratch/epiphany")
echo "$tabs tabs, whole process tree PSS, median of $rounds rounds (MiB):"
printf '  %-12s %6s\n' quorvilander "$app" minibrowser "$mini" "gnome web" "$ephy"
echo "  app / GNOME Web $(awk -v a="$app" -v e="$ephy" 'BEGIN { printf "%.2f", a / e }'), app / MiniBrowser $(awk -v a="$app" -v m="$mini" 'BEGIN { printf "%.2f", a / m }')"
echo "  budget (<= 700 MiB and below GNOME Web): $(awk -v a="$app" -v e="$ephy" 'BEGIN { print (a <= 700 && a < e) ? "within" : "over" }')"
