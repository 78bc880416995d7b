#!/usr/bin/env bash
# Composes one A4 sheet of 15 large photographs (12 and 24 megapixels, some portrait) with
# quorlen-cli and with the montage tools at the same tile geometry, and times libjpeg-turbo's
# djpeg decoding the same files at the same reduced scale: the floor for one core.
# Run from the repository root after `cmake --build --preset release`.
set -euo pipefail
runs=3
source "$(dirname "$0")/common.sh"

cli=$build/src/quorlen-cli
mkdir -p "$work/photos" "$work/out" "$work/thumbs"

# The photographs, made once: ten of 4000 x 3000, five of 6000 x 4000, three of them portrait.
if [ ! -f "$work/photos/15.jpg" ]; then
    for i in $(seq 1 15); do
        if [ "$i" -le 10 ]; then w=4000 h=3000; else w=6000 h=4000; fi
        "$build/bench/photo_ppm" "$w" "$h" "$work/photo.ppm"
        if [ $((i % 5)) -eq 0 ]; then
            convert "$work/photo.ppm" -rotate 90 -quality 90 "$work/photos/$(printf %02d "$i").jpg"
        else
            "$cli" convert "$work/photo.ppm" "$work/photos/$(printf %02d "$i").jpg"
        fi
    done
    rm -f "$work/photo.ppm"
fi
photos=("$work"/photos/*.jpg)

djpeg_all() { for p in "${photos[@]}"; do djpeg -scale 1/8 -outfile /dev/null "$p"; done; }
vips_sheet() {
    vipsthumbnail --size 218x218 -o "$work/thumbs/%s.v" "${photos[@]}"
    vips arrayjoin "$(ls "$work"/thumbs/*.v | tr '\n' ' ')" "$work/out/vips.jpg" --across 5 \
        --shim 6
}

floor=$(best_ms djpeg_all)
ours=$(best_ms "$cli" compose -o "$work/out/quorlen.jpg" "${photos[@]}")
ours2=$(best_ms "$cli" compose --jobs 2 -o "$work/out/quorlen2.jpg" "${photos[@]}")
gm=$(best_ms gm montage -tile 5x3 -geometry 218x218+3+3 "${photos[@]}" "$work/out/gm.jpg")
im=$(best_ms montage -tile 5x3 -geometry 218x218+3+3 "${photos[@]}" "$work/out/im.jpg")
vips=$(best_ms vips_sheet)

echo "One sheet of 15 photographs (10 x 12 MP, 5 x 24 MP), best of $runs, one core unless said"
printf "  %-36s %6s ms  %s\n" "djpeg -scale 1/8 (decoding floor)" "$floor" "1.00 x floor"
for row in "quorlen-cli compose:$ours" "quorlen-cli compose --jobs 2:$ours2" \
           "gm montage:$gm" "ImageMagick montage:$im" "vipsthumbnail + vips arrayjoin:$vips"; do
    name=${row%%:*}; ms=${row##*:}
    printf "  %-36s %6s ms  %s x floor, %s x ours\n" "$name" "$ms" \
        "$(awk -v a="$ms" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="$ms" -v b="$ours" 'BEGIN { printf "%.2f", a / b }')"
done
