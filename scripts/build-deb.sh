#!/usr/bin/env bash
# Builds the release programs and packs them as build/release/quorlen_<version>_amd64.deb, which
# `apt-get install ./quorlen_*.deb` installs with the libraries it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
cd build/release
cpack -G DEB
ls -1 "$PWD"/quorlen_*.deb
