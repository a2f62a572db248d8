#!/usr/bin/env bash
# Measures the windowed host under a private X server (Xvfb):
#   - frame pacing: the trial show times 700 retraces on the real clock while
#     changing the DAC every frame, so that every frame is presented;
#   - idle CPU: utime + stime from /proc/<pid>/stat over 10 s while the trial
#     show waits for a right click.
# Usage: scripts/measure_window.sh [build dir]  (default: build)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
trial=$build/qv_trial
[[ -x $trial ]] || { echo "measure_window: build $trial first" >&2; exit 1; }

n=90
while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

out=$(mktemp)
"$trial" --no-sound pace >"$out" 2>&1 &
show=$!
until grep -q '^ready' "$out"; do
    kill -0 $show 2>/dev/null || { cat "$out"; exit 1; }
    sleep 0.2
done
grep '^pace:' "$out"

hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' /proc/$show/stat; }
sleep 1
before=$(cpu)
sleep 10
after=$(cpu)
awk -v a="$before" -v b="$after" -v hz="$hz" \
    'BEGIN { printf "idle: %.2f%% of a core over 10 s waiting for a click (%d ticks of 1/%d s)\n", (b - a) / hz / 10 * 100, b - a, hz }'

window=$(xdotool search --name qv_trial)
xdotool mousemove --window "$window" 480 360 click 3
wait $show
echo "exit status: $?"
rm -f "$out"
