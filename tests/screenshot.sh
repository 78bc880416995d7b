#!/usr/bin/env bash
# Starts the window under a virtual X server and takes a screenshot of it, for a person to look
# at (never compared against a stored image): screenshot.sh [OUT.png [PATH...]]
# With paths, they go into the list and the first row is double-clicked, so that the preview
# shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh --bench
out=${1:-build/screenshot.png}
shift || true
cmake --preset release >/dev/null
cmake --build --preset release --target quorlen
export SHOT_OUT=$out SHOT_PREVIEW=$#
# A window manager, as on a desktop: it adds the frame and places the window.
xvfb-run --auto-servernum --server-args="-screen 0 1440x900x24" bash -c '
    openbox >/dev/null 2>&1 &
    sleep 1
    ./build/release/src/app/quorlen "$@" &
    app=$!
    sleep 3
    if [ "$SHOT_PREVIEW" -gt 0 ]; then
        window=$(xdotool search --sync --pid $app | tail -1)
        xdotool mousemove --window "$window" 60 158 click --repeat 2 --delay 80 1
        sleep 1
    fi
    import -window root "$SHOT_OUT"
    kill $app
' shot "$@"
echo "$out"
