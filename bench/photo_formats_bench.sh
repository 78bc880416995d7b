#!/usr/bin/env bash
# Composes one A4 sheet of 15 photographs of 12 megapixels in each photograph format, made from
# the same pictures, and compares with the sheet of the JPEG originals and with
# vipsthumbnail + vips arrayjoin and gm montage where they read the format. The raw files are
# DNGs holding a full-size JPEG preview beside 12 megapixels of raw data, as cameras write them.
# Every program runs on one processor (taskset -c 0, or QUORLEN_BENCH_CPU): decoders that start
# threads of their own (dav1d's) get no more than the others.
# Run from the repository root after `cmake --build --preset release`.
set -euo pipefail
runs=3
source "$(dirname "$0")/common.sh"

cli=$build/src/quorlen-cli
mkdir -p "$work/originals" "$work/out" "$work/thumbs"
# The DNGs beside the JPEG files their previews are: a raw sheet should cost about as much.
formats=(jpg dng heic heic-bare avif avif-thumb webp jxl)
core=${QUORLEN_BENCH_CPU:-0}
for format in "${formats[@]}"; do mkdir -p "$work/$format"; done

# The pictures, made once: fifteen of 4000 x 3000, three of them portrait, in every format.
if [ ! -f "$work/dng/15.dng" ] || [ ! -f "$work/avif-thumb/15.avif" ]; then
    for i in $(seq 1 15); do
        n=$(printf %02d "$i")
        "$build/bench/photo_ppm" 4000 3000 "$work/photo.ppm"
        if [ $((i % 5)) -eq 0 ]; then
            gm convert "$work/photo.ppm" -rotate 90 "$work/photo.ppm"
        fi
        gm convert "$work/photo.ppm" -quality 90 "$work/jpg/$n.jpg"
        gm convert "$work/photo.ppm" "$work/photo.png"
        # Phones store a thumbnail of 320 pixels with each HEIC; the bare ones have none.
        heif-enc -q 80 -t 320 "$work/photo.png" -o "$work/heic/$n.heic" >/dev/null
        heif-enc -q 80 "$work/photo.png" -o "$work/heic-bare/$n.heic" >/dev/null
        avifenc -s 8 --min 20 --max 30 "$work/photo.png" "$work/avif/$n.avif" >/dev/null
        # AVIF files made with a thumbnail of 320 pixels, as HEIC files from phones have.
        heif-enc -A -q 60 -t 320 "$work/photo.png" -o "$work/avif-thumb/$n.avif" >/dev/null
        cwebp -quiet -q 85 "$work/photo.png" -o "$work/webp/$n.webp"
        cjxl --quiet "$work/photo.ppm" "$work/jxl/$n.jxl" -d 1 -e 3
        python3 - "$work/jpg/$n.jpg" "$work/dng/$n.dng" <<'PY'
import sys
sys.path.insert(0, "tests/data")
import make_fixtures
from subprocess import check_output
preview = open(sys.argv[1], "rb").read()
size = tuple(int(v) for v in check_output(["gm", "identify", "-format", "%w %h", sys.argv[1]]).split())
open(sys.argv[2], "wb").write(make_fixtures.dng(preview, size, (4000, 3000)))
PY
    done
    rm -f "$work/photo.ppm" "$work/photo.png"
fi

vips_sheet() {
    rm -f "$work"/thumbs/*
    vipsthumbnail --size 218x218 -o "$work/thumbs/%s.v" "$@"
    vips arrayjoin "$(ls "$work"/thumbs/*.v | tr '\n' ' ')" "$work/out/vips.jpg" --across 5 \
        --shim 6
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Whether a command makes its output file: the peers do not read every format.
makes() {
    local output=$1
    shift
    rm -f "$output"
    "$@" >/dev/null 2>&1 && [ -s "$output" ]
}

taskset -cp "$core" $$ >/dev/null  # this shell and everything it starts from here on
echo "One sheet of 15 photographs of 12 MP in each format, best of $runs, one core"
jpeg=""
for format in "${formats[@]}"; do
    files=("$work/$format"/*)
    ours=$(best_ms "$cli" compose --jobs 1 -o "$work/out/$format.jpg" "${files[@]}")
    jpeg=${jpeg:-$ours}
    printf "  %-9s %-27s %7s ms  %s x the JPEG sheet\n" "$format" "quorlen-cli compose" "$ours" \
        "$(ratio "$ours" "$jpeg")"
    if makes "$work/out/vips.jpg" vips_sheet "${files[@]}"; then
        vips=$(best_ms vips_sheet "${files[@]}")
        printf "  %-9s %-27s %7s ms  %s x ours\n" "" "vipsthumbnail + arrayjoin" "$vips" \
            "$(ratio "$vips" "$ours")"
    else
        printf "  %-9s %-27s %10s\n" "" "vipsthumbnail + arrayjoin" "cannot read"
    fi
    montage=(gm montage -tile 5x3 -geometry 218x218+3+3 "${files[@]}" "$work/out/gm.jpg")
    if makes "$work/out/gm.jpg" "${montage[@]}"; then
        gm=$(best_ms "${montage[@]}")
        printf "  %-9s %-27s %7s ms  %s x ours\n" "" "gm montage" "$gm" "$(ratio "$gm" "$ours")"
    else
        printf "  %-9s %-27s %10s\n" "" "gm montage" "cannot read"
    fi
done
