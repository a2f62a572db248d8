#!/usr/bin/env bash
# Builds the release preset (build-release/) and runs every Google Benchmark
# of qv_bench.  Arguments go to qv_bench, e.g. --benchmark_filter=Fade.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
./scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target qv_bench
exec build-release/qv_bench "$@"
