#!/usr/bin/env bash
# Measures the windowed host under a private X server (Xvfb,
# scripts/private_session.sh):
#   - frame pacing: the trial show times 700 retraces on the real clock while
#     changing the DAC every frame, so that every frame is presented;
#   - idle CPU: utime + stime from /proc/<pid>/stat over 10 s while the trial
#     show waits for a right click.
# Usage: scripts/measure_window.sh [build dir]  (default: build)
set -euo pipefail
self=$(realpath "${BASH_SOURCE[0]}")
cd "$(dirname "$self")/.."
[[ -n ${QV_SESSION:-} ]] || exec scripts/private_session.sh --display -- "$self" "$@"
build=${1:-build}
trial=$build/qv_trial
[[ -x $trial ]] || { echo "measure_window: build $trial first" >&2; exit 1; }

out=$QV_SESSION/trial.out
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
