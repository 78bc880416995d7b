#!/usr/bin/env bash
# Starts the window under a virtual X server and takes a screenshot of it at start, for a person
# to look at (never compared against a stored image): screenshot.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh --bench
out=${1:-build/screenshot.png}
cmake --preset release >/dev/null
cmake --build --preset release --target quorlen
xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" bash -c '
    ./build/release/src/app/quorlen &
    app=$!
    sleep 3
    import -window root "'"$out"'"
    kill $app
'
echo "$out"
