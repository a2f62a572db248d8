#!/usr/bin/env bash
# Sets everything up, builds and runs every test.  Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
./scripts/deps.sh
cmake --preset default
cmake --build --preset default -j2
ctest --preset default
