#!/usr/bin/env bash
# Sets everything up, builds, and runs the show with the demo content.
# With a display it opens the window; with none it records the show, run
# headless with its built-in tour, to a video and names the file at the end.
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
out="$PWD/quorvane-tour.mp4"
echo "run: no display here; recording the show's built-in tour to a video" >&2
./quorvane --headless --record "$out" "$@"
echo "run: the show is in $out" >&2
