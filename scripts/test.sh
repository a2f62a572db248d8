#!/usr/bin/env bash
# Sets everything up, builds and runs every test, twice: the default build,
# then the `sanitize` preset (address and undefined-behaviour sanitizers, leak
# checking on); then builds the Debian package (scripts/package.sh, lintian
# included) and checks it (tests/package/check_deb.sh; QV_PACKAGE=0 skips
# both); then runs each fuzz target for a short while (QV_FUZZ_SECONDS,
# default 30; 0 skips the fuzz runs).  Exits non-zero on any failure.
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

./scripts/deps.sh
for preset in default sanitize; do
    phase "configure $preset" cmake --preset "$preset" >/dev/null
    phase "build $preset" cmake --build --preset "$preset" -j2
    phase "test $preset" ctest --preset "$preset"
done
if ((package != 0)); then
    phase "package" ./scripts/package.sh
    phase "test package" ./tests/package/check_deb.sh build-deb/quorvane_*.deb
fi
if ((fuzz_seconds > 0)); then
    phase "fuzz ${fuzz_seconds} s each" ./scripts/fuzz.sh "$fuzz_seconds"
fi
echo "== all passed in $SECONDS s" >&2
