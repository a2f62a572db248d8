#!/usr/bin/env bash
# Sets everything up, builds, and runs the show with the demo content.
# With a display it opens the window; with none it runs the show headless with
# its built-in tour and keeps the captured frames, naming the folder at the end.
# Arguments are passed to the show.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
./scripts/deps.sh
cmake --preset default
cmake --build --preset default -j2
cd build
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    exec ./quorvane "$@"
fi
out="$PWD/tour-frames"
rm -rf "$out"
echo "run: no display here; playing the show headless with its built-in tour" >&2
./quorvane --headless --capture "$out" "$@"
echo "run: the tour's frames are in $out (frames.tsv lists them)" >&2
