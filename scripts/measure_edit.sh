#!/usr/bin/env bash
# Measures the authoring loop's edit-to-screen time under a private X server
# (Xvfb, scripts/private_session.sh): `qvres pack --watch` packs a copy of the demo show's sources again
# on each save, and `quorvane --watch --start-at features.txt` starts the show
# again, at that page, when the archive is replaced.
#
# Each run saves one source as an editor does (written beside it, renamed
# into place): features.txt with its first line changed or back, or
# menu2.png (the viewer's background) as another picture or back.  The time
# runs from just before the rename to the end of the first grab of the
# screen (ImageMagick's import, one every 70 ms or so) that shows the edited
# page; the archive's own time splits it into the pack's part and the show's.
# Also: the CPU `qvres pack --watch` uses in 10 s while it waits.
# Usage: scripts/measure_edit.sh [build dir] [runs of each kind]  (default: build, 7)
set -euo pipefail
self=$(realpath "${BASH_SOURCE[0]}")
cd "$(dirname "$self")/.."
[[ -n ${QV_SESSION:-} ]] || exec scripts/private_session.sh --display=960x720 -- "$self" "$@"
build=$(realpath "${1:-build}")
runs=${2:-7}
for p in quorvane qvres module.qvr content/manifest; do
    [[ -e $build/$p ]] || { echo "measure_edit: build $build/$p first" >&2; exit 1; }
done

# The session's scratch folder, removed with it.
work=$QV_SESSION/edit
mkdir "$work"
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -INT "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT

show=$work/show
mkdir "$show"
cp -r "$build"/content/{manifest,font.font,texts} "$build"/content/*.png "$build/module.qvr" "$show/"
cp "$show/texts/features.txt" "$work/features.original"
{ printf 'EDITED AT %s\r\n' "$(date +%T)"; tail -n +2 "$work/features.original"; } >"$work/features.edited"
cp "$show/menu2.png" "$work/menu2.original"
cp "$show/debut1.png" "$work/menu2.edited"

"$build/qvres" pack --watch "$show/quorvane.res" "$show/manifest" >"$work/pack.out" 2>"$work/pack.err" &
pack=$!
pids+=("$pack")
until grep -q '^qvres: watching' "$work/pack.out"; do
    kill -0 $pack 2>/dev/null || { cat "$work/pack.out" "$work/pack.err"; exit 1; }
    sleep 0.1
done
hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
sleep 1
before=$(cpu $pack)
sleep 10
after=$(cpu $pack)
awk -v a="$before" -v b="$after" -v hz="$hz" 'BEGIN { printf "qvres pack --watch while waiting: %.2f%% of a core over 10 s (%d ticks of 1/%d s)\n", (b - a) / hz / 10 * 100, b - a, hz }'

"$build/quorvane" --watch --no-sound --data "$show" --start-at features.txt \
    >"$work/show.out" 2>"$work/show.err" &
pids+=($!)

grab() { import -window root -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-32; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The screen's picture once it has stayed the same for a second.
settled() {
    local last same=0 h
    last=$(grab)
    while ((same < 14)); do
        h=$(grab)
        if [[ $h == "$last" ]]; then same=$((same + 1)); else same=0 last=$h; fi
    done
    echo "$last"
}
# Replaces $1 by $2 as an editor saves.
save() {
    cp "$2" "$1.new"
    mv "$1.new" "$1"
}

until xdotool search --name '^quorvane$' >/dev/null 2>&1; do sleep 0.1; done
declare -A picture
for kind in features menu2; do
    case $kind in
    features) file=$show/texts/features.txt ;;
    menu2) file=$show/menu2.png ;;
    esac
    picture[$kind.original]=$(settled)
    save "$file" "$work/$kind.edited"
    picture[$kind.edited]=$(settled)
    save "$file" "$work/$kind.original"
    [[ $(settled) == "${picture[$kind.original]}" ]] ||
        { echo "measure_edit: the show's picture is not the same twice" >&2; exit 1; }
    [[ ${picture[$kind.original]} != "${picture[$kind.edited]}" ]] ||
        { echo "measure_edit: editing $kind changed nothing on the screen" >&2; exit 1; }

    state=original
    : >"$work/$kind.times"
    for ((run = 0; run < runs; run++)); do
        [[ $state == original ]] && state=edited || state=original
        t0=$(now_ms)
        save "$file" "$work/$kind.$state"
        while [[ $(grab) != "${picture[$kind.$state]}" ]]; do
            (($(now_ms) - t0 < 10000)) || { echo "measure_edit: $kind never showed" >&2; exit 1; }
        done
        t1=$(now_ms)
        packed=$(($(stat -c %.3Y "$show/quorvane.res" | tr -d .)))
        echo "$((t1 - t0)) $((packed - t0)) $((t1 - packed))" >>"$work/$kind.times"
        settled >/dev/null
    done
    median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    total=$(cut -d' ' -f1 "$work/$kind.times" | median)
    pack_part=$(cut -d' ' -f2 "$work/$kind.times" | median)
    show_part=$(cut -d' ' -f3 "$work/$kind.times" | median)
    lo=$(cut -d' ' -f1 "$work/$kind.times" | sort -n | head -1)
    hi=$(cut -d' ' -f1 "$work/$kind.times" | sort -n | tail -1)
    echo "save $kind -> screen: median $total ms (min $lo, max $hi; $runs runs): packed after $pack_part ms, shown $show_part ms later"
done
