#!/usr/bin/env bash
# Sets up, builds the release program and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target quorlen
exec ./build/release/src/app/quorlen "$@"
