#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, preset `fuzz`, build-fuzz/) and runs each
# one for SECONDS (default 30), starting from its seeds in fuzz/corpus/<name>/.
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
        >"$log" 2>&1; then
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
