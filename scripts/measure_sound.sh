#!/usr/bin/env bash
# Figures of the sound through a real audio server, each printed with its unit:
#   - the heard position: how far the music position the show reads is from
#     what the sink plays (qv_heard_probe: a song of clicks, the sink's
#     monitor recorded and placed on the steady clock with the server's
#     timing); median and 95th percentile of the error;
#   - the master volume: how late a change is heard at the sink
#     (qv_heard_probe --volume); median and 95th percentile;
#   - idle CPU of the windowed demo show (under Xvfb) over 10 s while the
#     menu waits, with the music through the server and with --no-sound,
#     per thread, and the server's own;
#   - rendering alone: the CPU the renderer needs for a pass of the demo song;
#   - underruns: the windowed show driven (xdotool) through a tour of the
#     menu, every entry opened, its pages turned forwards and back, then
#     ended; the show says at its end how often the output ran dry.
# Runs inside a private PulseAudio and X server (scripts/private_session.sh),
# never the user's, stopped at the end.
#   scripts/measure_sound.sh [--no-build] [--seconds N]   (N: the heard
#   position's run, default 30)
set -euo pipefail
self=$(realpath "${BASH_SOURCE[0]}")
cd "$(dirname "$self")/.."
[[ -n ${QV_SESSION:-} ]] || exec scripts/private_session.sh --display --sound -- "$self" "$@"
root=$PWD
build=1
seconds=30
while (($#)); do
    case $1 in
    --no-build) build=0 ;;
    --seconds) seconds=$2; shift ;;
    *) echo "usage: scripts/measure_sound.sh [--no-build] [--seconds N]" >&2; exit 2 ;;
    esac
    shift
done
if ((build)); then
    ./scripts/deps.sh
    cmake --preset default >/dev/null
    cmake --build --preset default -j2 --target quorvane qv_heard_probe quorvane_res qv_module \
        >/dev/null
fi
show=$root/build/quorvane
probe=$root/build/qv_heard_probe
data=$root/build
for f in "$show" "$probe" "$data/quorvane.res" "$data/module.qvr"; do
    [[ -e $f ]] || { echo "measure_sound: $f is missing" >&2; exit 1; }
done

# The session's scratch folder, removed with it; its audio server's process.
work=$QV_SESSION/sound
mkdir "$work"
server_pid=$(<"$QV_SESSION/pulse.pid")
show_pid=""
cleanup() {
    [[ -z $show_pid ]] || kill "$show_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"

# 1. The heard position, and how late the master volume is heard.
"$probe" --seconds "$seconds"
"$probe" --volume --seconds 10

# CPU nanoseconds each thread of a process has run, one "name ns" a line.
thread_ns() {
    local t stat name
    for t in /proc/"$1"/task/*; do
        stat=$(<"$t/stat") || continue
        name=${stat#*(}
        name=${name%%)*}
        [[ ${t##*/} == "$1" ]] && name="main"
        echo "${name// /_} $(cut -d' ' -f1 "$t/schedstat")"
    done
}
# The difference of two thread_ns lists, summed by thread name, as % of one
# core over `span` seconds.
cpu_by_thread() {
    awk -v span="$3" 'NR == FNR { before[$1] += $2; next } { after[$1] += $2 }
        END {
            for (n in after) { d = after[n] - before[n]; total += d
                printf "  %-16s %.2f %%\n", n, d / span / 1e7 }
            printf "  %-16s %.2f %%\n", "total", total / span / 1e7
        }' "$1" "$2"
}
proc_ns() { awk '{print $1}' "/proc/$1/schedstat"; }

# The menu's arrival in show time, from a headless run that waits there.
: >"$work/empty.script"
"$show" --headless --script "$work/empty.script" --max-time 600 --capture "$work/menu" \
    --data "$data" >/dev/null 2>&1 || true
menu_ms=$(tail -n 1 "$work/menu/frames.tsv" | cut -f 2)

# 2. Idle CPU in the menu: the show started, the menu reached, 10 s counted.
idle_cpu() {
    local label=$1
    shift
    "$show" --data "$data" "$@" >"$work/idle.out" 2>"$work/idle.err" &
    show_pid=$!
    sleep "$(awk -v m="$menu_ms" 'BEGIN{printf "%.1f", m/1000 + 3}')"
    kill -0 "$show_pid" 2>/dev/null || { echo "measure_sound: the show ended early:" >&2; cat "$work/idle.err" >&2; exit 1; }
    thread_ns "$show_pid" >"$work/before"
    local server_before
    server_before=$(proc_ns "$server_pid")
    sleep 10
    thread_ns "$show_pid" >"$work/after"
    local server_after
    server_after=$(proc_ns "$server_pid")
    echo "idle CPU in the menu over 10 s, $label (% of one core):"
    cpu_by_thread "$work/before" "$work/after" 10 | sort
    awk -v a="$server_before" -v b="$server_after" \
        'BEGIN { printf "  (audio server   %.2f %%)\n", (b - a) / 10 / 1e7 }'
    kill -INT "$show_pid"
    wait "$show_pid" || true
    show_pid=""
}
idle_cpu "music through the server"
idle_cpu "--no-sound" --no-sound

# 3. Rendering alone.
"$probe" --render "$data/module.qvr"

# 4. Underruns over a tour of the menu, through the server: every entry
#    opened, its pages turned forwards and back, closed; then the show ended.
#    The show says at its end how often the output ran out of music.
"$show" --data "$data" --capture "$work/tour" >"$work/tour.out" 2>"$work/tour.err" &
show_pid=$!
sleep "$(awk -v m="$menu_ms" 'BEGIN{printf "%.1f", m/1000 + 2}')"
window=$(xdotool search --name quorvane | head -1)
# A pixel of the 320x200 picture in the 960x720 window.
click() { xdotool mousemove --window "$window" $(($1 * 3)) $(($2 * 18 / 5)) click "$3"; }
for row in 38 90 117 141 161 185; do
    click 160 "$row" 1
    sleep 2
    for _ in 1 2 3 4; do click 300 150 1; sleep 0.7; done
    for _ in 1 2 3 4; do click 300 50 1; sleep 0.7; done
    click 300 100 3
    sleep 2
done
click 160 100 3
status=0
wait "$show_pid" || status=$?
show_pid=""
underruns=$(sed -n 's/^sound: the sound output ran out of music \([0-9]*\) time.*/\1/p' "$work/tour.err")
echo "underruns over the tour: ${underruns:-0} ($(($(wc -l <"$work/tour/frames.tsv") - 1)) frames shown, $(tail -n 1 "$work/tour/frames.tsv" | cut -f 2) ms of show, status $status)"
grep -v '^sound: the sound output ran out of music' "$work/tour.err" >&2 || true
