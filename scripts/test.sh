#!/usr/bin/env bash
# Sets everything up, builds and runs every test, twice: the default build
# (with the web build, its node program checked against the native one and
# its page tested in Chromium headless, then headed with sound in Chromium,
# Firefox and WebKit), then the `sanitize` preset (address and
# undefined-behaviour sanitizers, leak checking on); then builds the Debian
# package (scripts/package.sh, lintian included) and checks it
# (tests/package/check_deb.sh, and a site its qvres writes played in
# Chromium; QV_PACKAGE=0 skips them); then runs each fuzz
# target for a short while (QV_FUZZ_SECONDS, default 30; 0 skips the fuzz
# runs).  The `release` preset is built in full too, not run: some warnings
# show only at -O3.  It builds on the core that the fuzz runs (one target at
# a time) leave idle; without fuzz runs, on its own.  Exits non-zero on any
# failure, and when the tests leave anything behind: a file in the work tree
# that was not there before (build folders and ignored paths aside), or a
# file in the temporary folder, which the tests get to themselves.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
fuzz_seconds=${QV_FUZZ_SECONDS:-30}
package=${QV_PACKAGE:-1}

phase() {
    local name=$1
    shift
    local start=$SECONDS
    echo "== $name" >&2
    "$@"
    echo "== $name: $((SECONDS - start)) s" >&2
}

# Every path git reports as changed or untracked (not ignored), with the
# hash of what it holds now: two equal states are the same work tree.
work_tree_state() {
    local entry status path
    git status --porcelain=v1 -z --untracked-files=all | while IFS= read -r -d '' entry; do
        status=${entry:0:2}
        path=${entry:3}
        # A rename or copy names its source next.
        [[ $status == R* || $status == C* ]] && IFS= read -r -d '' _
        printf '%s %s %s\n' "$status" "$(git hash-object -- "$path" 2>/dev/null || echo gone)" \
            "$path"
    done
}

# The tests' own temporary folder: TMPDIR for the programs and scripts,
# TEST_TMPDIR for GoogleTest's captures.  A test that leaves something in it
# would leave it in the shared one.
suite_tmp=$(mktemp -d "${TMPDIR:-/tmp}/qv-suite.XXXXXX")
trap 'rm -rf "$suite_tmp"' EXIT
in_suite_tmp() {
    TMPDIR=$suite_tmp TEST_TMPDIR=$suite_tmp "$@"
}
nothing_left_in_tmp() {
    local left
    left=$(find "$suite_tmp" -mindepth 1 -maxdepth 2 | head -n 20)
    if [[ -n $left ]]; then
        echo "== $1 left files in the temporary folder:" >&2
        echo "$left" >&2
        return 1
    fi
}

./scripts/deps.sh
tree_before=$(work_tree_state)
# The web build comes before the default tests: they compare its headless
# program for node with the native one.  Its libraries are built once and
# kept in build-web/libs.
phase "configure default" cmake --preset default >/dev/null
phase "build default" cmake --build --preset default -j2
phase "build web" ./scripts/web.sh --build
phase "test default" in_suite_tmp ctest --preset default
nothing_left_in_tmp "the default tests"
phase "test web in Chromium" in_suite_tmp ./scripts/web.sh --test
nothing_left_in_tmp "the web tests"
for engine in chromium firefox webkit; do
    phase "test web headed in $engine" in_suite_tmp ./scripts/web.sh --test "$engine"
    nothing_left_in_tmp "the web tests in $engine"
done
phase "configure sanitize" cmake --preset sanitize >/dev/null
phase "build sanitize" cmake --build --preset sanitize -j2
phase "test sanitize" in_suite_tmp ctest --preset sanitize
nothing_left_in_tmp "the sanitize tests"
if ((package != 0)); then
    phase "package" in_suite_tmp ./scripts/package.sh
    phase "test package" in_suite_tmp ./tests/package/check_deb.sh build-deb/quorvane_*.deb
    phase "test the package's qvres site in Chromium" \
        in_suite_tmp ./scripts/web.sh --test-deb build-deb/quorvane_*.deb
    nothing_left_in_tmp "the package build and its check"
fi
phase "configure release" cmake --preset release >/dev/null
if ((fuzz_seconds > 0)); then
    release_log=build-release/build.log
    # In a process group of its own, so that a failure elsewhere stops it whole.
    setsid nice -n 10 cmake --build --preset release -j1 >"$release_log" 2>&1 &
    release_pid=$!
    trap 'kill -- "-$release_pid" 2>/dev/null || true; rm -rf "$suite_tmp"' EXIT
    phase "fuzz ${fuzz_seconds} s each" in_suite_tmp ./scripts/fuzz.sh "$fuzz_seconds"
    nothing_left_in_tmp "the fuzz runs"
    release_built() { wait "$release_pid" || { tail -n 40 "$release_log" >&2 && return 1; }; }
    phase "build release (beside the fuzz runs)" release_built
    trap 'rm -rf "$suite_tmp"' EXIT
else
    phase "build release" cmake --build --preset release -j2
fi
tree_after=$(work_tree_state)
if [[ $tree_after != "$tree_before" ]]; then
    echo "== the tests changed the work tree (before, then after):" >&2
    diff <(echo "$tree_before") <(echo "$tree_after") >&2 || true
    exit 1
fi
echo "== all passed in $SECONDS s" >&2
