#!/usr/bin/env bash
# Sets up, builds the release program and starts it.
set -euo pipefail
cd "$(dirname "$0")"

# The window needs a display; found out before anything is installed or built.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)" >&2
  exit 1
fi

./scripts/setup-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
# The command-line programs too, so that what the README shows beside the window is there.
cmake --build --preset release -j "$jobs" --target quorlen quorlen-cli quorlen-brand
exec ./build/release/src/app/quorlen "$@"
