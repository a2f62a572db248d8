#!/usr/bin/env bash
# Whole-process figures of the show, each printed with its unit:
#   - start-up to the first frame, headless (wall time until the first
#     captured frame exists);
#   - the headless show's speed against real time over the built-in tour;
#   - peak resident memory of the headless and of the windowed host;
#   - CPU time the windowed host (under a private Xvfb,
#     scripts/private_session.sh) spends in 10 s while the menu waits for the
#     mouse (utime + stime from /proc/<pid>/stat).
# Uses build/quorvane with the demo content build/quorvane.res and
# build/module.qvr; builds them first (default preset).
#   scripts/figures.sh [--no-build]
set -euo pipefail
self=$(realpath "${BASH_SOURCE[0]}")
cd "$(dirname "$self")/.."
[[ -n ${QV_SESSION:-} ]] || exec scripts/private_session.sh --display=1024x768 -- "$self" "$@"
root=$PWD
if [[ ${1:-} != --no-build ]]; then
    ./scripts/deps.sh
    cmake --preset default >/dev/null
    cmake --build --preset default -j2 >/dev/null
fi
show=$root/build/quorvane
data=$root/build
for f in "$show" "$data/quorvane.res" "$data/module.qvr"; do
    [[ -e $f ]] || { echo "figures: $f is missing" >&2; exit 1; }
done

# The session's scratch folder, removed with it.
work=$QV_SESSION/figures
mkdir "$work"

now_ns() { date +%s%N; }
ticks_per_second=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks.
cpu_ticks() {
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) } # the fields after the command name
    local fields
    read -r -a fields <<<"$stat"
    echo $((fields[11] + fields[12]))
}
peak_kib() { sed -n 's/^\tMaximum resident set size (kbytes): //p' "$1"; }
last_time_ms() { tail -n 1 "$1" | cut -f 2; }

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"

# 1. Start-up to the first frame, headless.  An empty script keeps the show
#    from ever leaving the menu; --max-time ends it.
: >"$work/empty.script"
best=""
for run in 1 2 3; do
    cap=$work/first$run
    start=$(now_ns)
    "$show" --headless --script "$work/empty.script" --max-time 2 --capture "$cap" \
        --data "$data" >/dev/null 2>&1 &
    pid=$!
    until compgen -G "$cap/*.png" >/dev/null; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.001
    done
    ms=$((($(now_ns) - start) / 1000000))
    wait "$pid" || true
    compgen -G "$cap/*.png" >/dev/null || { echo "figures: no frame written" >&2; exit 1; }
    [[ -n $best && $best -le $ms ]] || best=$ms
done
echo "start-up to first frame (headless, best of 3): $best ms"

# The menu's arrival in show time: the last frame of a run that waits there
# until --max-time ends it.
"$show" --headless --script "$work/empty.script" --max-time 600 --capture "$work/menu" \
    --data "$data" >/dev/null 2>&1 || true
menu_ms=$(last_time_ms "$work/menu/frames.tsv")
echo "menu fully shown at show time: $menu_ms ms"

# 2. Speed of the headless show over the built-in tour, and its peak memory.
#    The tour's length in show time comes from a captured run; the speed from
#    a run without capture (and one with it, which also writes PNGs).
start=$(now_ns)
/usr/bin/time -v -o "$work/tour_cap.time" "$show" --headless --capture "$work/tour" \
    --data "$data" >/dev/null 2>"$work/tour_cap.err" || true
wall_cap_ms=$((($(now_ns) - start) / 1000000))
show_ms=$(last_time_ms "$work/tour/frames.tsv")
start=$(now_ns)
status=0
/usr/bin/time -v -o "$work/tour.time" "$show" --headless --data "$data" >/dev/null \
    2>"$work/tour.err" || status=$?
if ((status != 0)); then
    echo "figures: the headless tour ended with status $status:" >&2
    cat "$work/tour.err" >&2
fi
wall_ms=$((($(now_ns) - start) / 1000000))
echo "built-in tour: $show_ms ms of show time"
echo "headless speed: $(awk -v s="$show_ms" -v w="$wall_ms" 'BEGIN{printf "%.1f", s/w}') x real time ($wall_ms ms wall)"
echo "headless speed with capture: $(awk -v s="$show_ms" -v w="$wall_cap_ms" 'BEGIN{printf "%.1f", s/w}') x real time ($wall_cap_ms ms wall, $(find "$work/tour" -name '*.png' | wc -l) frames)"
echo "peak resident memory, headless: $(peak_kib "$work/tour.time") KiB"

# 3. The windowed host on the session's display: wait until the menu is up,
#    then count the CPU time of 10 s of waiting, then end it as Ctrl+C would.
/usr/bin/time -v -o "$work/window.time" "$show" --data "$data" --capture "$work/window" \
    >/dev/null 2>"$work/window.err" &
time_pid=$!
pid=""
for _ in $(seq 100); do
    pid=$(pgrep -P "$time_pid" || true)
    [[ -n $pid ]] && break
    sleep 0.05
done
[[ -n $pid ]] || { echo "figures: the windowed show did not start" >&2; exit 1; }
sleep "$(awk -v m="$menu_ms" 'BEGIN{printf "%.1f", m/1000 + 3}')"
if ! kill -0 "$pid" 2>/dev/null; then
    echo "figures: the windowed show ended early:" >&2
    cat "$work/window.err" >&2
    exit 1
fi
# The capture shows whether the menu really stood still: no frame is
# written while nothing on the screen changes.
frames_before=$(wc -l <"$work/window/frames.tsv")
before=$(cpu_ticks "$pid")
sleep 10
after=$(cpu_ticks "$pid")
frames_after=$(wc -l <"$work/window/frames.tsv")
kill -INT "$pid"
status=0
wait "$time_pid" || status=$?
used=$((after - before))
if ((frames_after != frames_before)); then
    echo "figures: the windowed show changed $((frames_after - frames_before)) frames while measured" >&2
fi
if ((status != 130)); then
    echo "figures: the windowed show ended with status $status, not 130 (Ctrl+C):" >&2
    cat "$work/window.err" >&2
fi
echo "windowed idle CPU in the menu: $(awk -v t="$used" -v hz="$ticks_per_second" 'BEGIN{printf "%.2f s in 10 s (%.1f %%)", t/hz, t/hz*10}')"
echo "peak resident memory, windowed: $(peak_kib "$work/window.time") KiB"
