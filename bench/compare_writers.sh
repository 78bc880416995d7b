#!/usr/bin/env bash
# Times writing the same 1121 x 792 page as JPEG and PNG, ours against ImageMagick with the same
# settings (quality 90, 2 x 2 chroma, float DCT; deflate level 8 with Sub/Up filters), one core.
# Run from the repository root after `cmake --build --preset release`.
set -euo pipefail
runs=7
source "$(dirname "$0")/common.sh"

"$build/bench/photo_ppm" 1121 792 "$work/page.ppm"
convert "$work/page.ppm" "$work/page.mpc"

load=$(best_ms convert "$work/page.mpc" null:)
jpg=$(best_ms convert "$work/page.mpc" -quality 90 -sampling-factor 2x2 \
      -define jpeg:dct-method=float "$work/im.jpg")
png=$(best_ms convert "$work/page.mpc" -define png:compression-level=8 \
      -define png:compression-filter=5 "$work/im.png")

ours=$("$build/bench/writers_bench" --benchmark_filter='Write/(jpg|png)$' \
        --benchmark_format=csv 2>/dev/null | awk -F, '/Write/ { printf "%s=%.1f ", $1, $4 }')
echo "1121 x 792 page, one core, best of $runs (ImageMagick's load time, ${load} ms, taken off)"
echo "  ImageMagick: jpg $((jpg - load)) ms, png $((png - load)) ms"
echo "  Quorlen:     $ours"
