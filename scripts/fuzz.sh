#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, preset `fuzz`, build-fuzz/) and runs each
# one for SECONDS (default 30), starting from its seeds in fuzz/corpus/<name>/
# (and the demo show's small entries, when the default build holds them).
#   scripts/fuzz.sh [SECONDS] [NAME...]     NAME: archive, font, ... (default: all)
# New inputs collect in build-fuzz/corpus/<name>/; a crash or leak leaves its
# input in build-fuzz/artifacts/<name>/ and makes the script exit 1.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-30}
shift || true
./scripts/deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2
build-fuzz/fuzz/fuzz_seeds fuzz/corpus

# When the default build holds the demo show, its small entries are seeds too
# (the pictures, 64000 bytes each, would only slow the runs down).
demo=build-fuzz/demo-seeds
rm -rf "$demo"
if [[ -x build/qvres && -f build/quorvane.res ]] &&
    build/qvres extract build/quorvane.res "$demo/entries" >/dev/null 2>&1; then
    e=$demo/entries
    mkdir -p "$demo"/{sprite,font,palette,logo,text}
    cp "$e/buttons.spc" "$demo/sprite/"
    cp "$e/skelwyn.spr" "$demo/logo/"
    cp "$e"/*.txt "$demo/text/"
    # The targets' own fields first: pen and text for the font, the entry
    # range for the palette.
    for pal in "$e"/*.pal; do
        { printf '\0\0\0\0\377\0\0\0'; cat "$pal"; } >"$demo/palette/$(basename "$pal")"
    done
    { printf '\n\0\n\0\026Quorvane\\tSkelwyn Tour'; cat "$e/font.fnt"; } >"$demo/font/font.fnt"
fi

names=("$@")
if ((${#names[@]} == 0)); then
    for prog in build-fuzz/fuzz/fuzz_*; do
        name=${prog##*/fuzz_}
        [[ $name == seeds ]] || names+=("$name")
    done
fi

status=0
printf '%-10s %8s %12s %8s %s\n' target seconds runs corpus result
for name in "${names[@]}"; do
    prog=build-fuzz/fuzz/fuzz_$name
    work=build-fuzz/corpus/$name
    artifacts=build-fuzz/artifacts/$name
    log=build-fuzz/fuzz-$name.log
    mkdir -p "$work" "$artifacts" "fuzz/corpus/$name"
    start=$(date +%s)
    result=ok
    # close_fd_mask=3: the readers' own diagnostics would drown the fuzzer's
    # report, which still goes out on a descriptor of its own.
    if ! "$prog" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -close_fd_mask=3 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$name" \
        $( [[ -d $demo/$name ]] && echo "$demo/$name") >"$log" 2>&1; then
        result="FAILED (see $log)"
        status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    printf '%-10s %8d %12s %8d %s\n' "$name" $(($(date +%s) - start)) "${runs:-?}" \
        "$(find "$work" -type f | wc -l)" "$result"
    if [[ $result != ok ]]; then
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5 >&2 || true
    fi
done
exit $status
