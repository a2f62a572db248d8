#!/usr/bin/env bash
# Sets everything up, builds, and runs the show with the demo content.
# Arguments are passed to the show.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
./scripts/deps.sh
cmake --preset default
cmake --build --preset default -j2
if [[ ! -x build/quorvane ]]; then
    echo "run: build finished; the show (build/quorvane) is not part of the build yet, so there is nothing to run." >&2
    exit 0
fi
cd build
exec ./quorvane "$@"
