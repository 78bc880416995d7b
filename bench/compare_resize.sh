#!/usr/bin/env bash
# Times resizing a 4000 x 3000 photo-like raster to 218 x 164 with Lanczos3, ours against
# ImageMagick's `convert -filter Lanczos -resize 218x164!` on the same pixels, both on one core.
# Run from the repository root after `cmake --build --preset release`.
set -euo pipefail
runs=5
source "$(dirname "$0")/common.sh"

"$build/bench/photo_ppm" 4000 3000 "$work/photo.ppm"
# The memory-mapped cache format keeps ImageMagick's own file reading out of the figure.
convert "$work/photo.ppm" "$work/photo.mpc"

load=$(best_ms convert "$work/photo.mpc" null:)
magick=$(best_ms convert "$work/photo.mpc" -filter Lanczos -resize '218x164!' null:)
magick=$(( magick - load ))

ours=$("$build/bench/raster_bench" --benchmark_filter='Resize/4000/3000/218/164/5$' \
        --benchmark_format=csv 2>/dev/null | awk -F, '/Resize/ { printf "%.1f", $4 }')

echo "Lanczos3 4000x3000 -> 218x164, one core"
echo "  ImageMagick: ${magick} ms (best of $runs, load time ${load} ms taken off)"
echo "  Quorlen:     ${ours} ms"
awk -v m="$magick" -v q="$ours" 'BEGIN { printf "  ImageMagick / Quorlen = %.1f\n", m / q }'
