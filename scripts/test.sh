#!/usr/bin/env bash
# Sets everything up, builds and runs every test, twice: the default build
# (with the web build, its node program checked against the native one and
# its page tested in Chromium), then the `sanitize` preset (address and
# undefined-behaviour sanitizers, leak checking on); then runs each fuzz
# target for a short while
# (QV_FUZZ_SECONDS, default 30; 0 skips the fuzz runs).  Exits non-zero on
# any failure.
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
phase "configure default" cmake --preset default >/dev/null
phase "build default" cmake --build --preset default -j2
# The web build comes before the default tests: they compare its headless
# program for node with the native one.  Its libraries are built once and
# kept in build-web/libs.
phase "build web" ./scripts/web.sh --build
phase "test default" ctest --preset default
phase "test web in Chromium" ./scripts/web.sh --test
phase "configure sanitize" cmake --preset sanitize >/dev/null
phase "build sanitize" cmake --build --preset sanitize -j2
phase "test sanitize" ctest --preset sanitize
if ((fuzz_seconds > 0)); then
    phase "fuzz ${fuzz_seconds} s each" ./scripts/fuzz.sh "$fuzz_seconds"
fi
echo "== all passed in $SECONDS s" >&2
