#!/usr/bin/env bash
# Sets everything up, builds and runs every test, twice: the default build,
# then the `sanitize` preset (address and undefined-behaviour sanitizers, leak
# checking on); then runs each fuzz target for a short while
# (QV_FUZZ_SECONDS, default 30; 0 skips the fuzz runs).  The `release`
# preset is built in full too, not run: some warnings show only at -O3.  It
# builds on the core that the fuzz runs (one target at a time) leave idle;
# without fuzz runs, on its own.  Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
fuzz_seconds=${QV_FUZZ_SECONDS:-30}

phase() {
    local name=$1
    shift
    local start=$SECONDS
    echo "== $name" >&2
    "$@"
    echo "== $name: $((SECONDS - start)) s" >&2
}

./scripts/deps.sh
for preset in default sanitize; do
    phase "configure $preset" cmake --preset "$preset" >/dev/null
    phase "build $preset" cmake --build --preset "$preset" -j2
    phase "test $preset" ctest --preset "$preset"
done
phase "configure release" cmake --preset release >/dev/null
if ((fuzz_seconds > 0)); then
    release_log=build-release/build.log
    # In a process group of its own, so that a failure elsewhere stops it whole.
    setsid nice -n 10 cmake --build --preset release -j1 >"$release_log" 2>&1 &
    release_pid=$!
    trap 'kill -- "-$release_pid" 2>/dev/null || true' EXIT
    phase "fuzz ${fuzz_seconds} s each" ./scripts/fuzz.sh "$fuzz_seconds"
    release_built() { wait "$release_pid" || { tail -n 40 "$release_log" >&2 && return 1; }; }
    phase "build release (beside the fuzz runs)" release_built
    trap - EXIT
else
    phase "build release" cmake --build --preset release -j2
fi
echo "== all passed in $SECONDS s" >&2
