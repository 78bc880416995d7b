#!/usr/bin/env bash
# Photographs a second when composing a run of 12-megapixel JPEGs into contact sheets (A4
# landscape at 96 dpi, 5 columns, 15 photographs a sheet), Quorlen with one job and with two
# against GraphicsMagick's `gm montage` and `vipsthumbnail` + `vips arrayjoin` at their default
# threads; then Quorlen's peak memory for 300 and for 3000 photographs.
# Run from the repository root: bench/archive_bench.sh [PHOTOS] (1000).
set -euo pipefail
runs=1
source "$(dirname "$0")/common.sh"
unset OMP_NUM_THREADS MAGICK_THREAD_LIMIT VIPS_CONCURRENCY  # the peers at their defaults
count=${1:-1000}
cmake --build "$build" --target quorlen-cli photo_ppm >/dev/null
cli=$build/src/quorlen-cli

# A few distinct pictures, then as many names as asked for, linked to them.
make_variants 4000 3000
make_photos() {  # FOLDER COUNT
    mkdir -p "$1"
    for ((i = 1; i <= $2; i++)); do
        ln -f "$work/${variants[i % 4]}.jpg" "$1/$(printf 'p%05d' "$i").jpg"
    done
}
make_photos "$work/photos" "$count"
photos=("$work"/photos/*.jpg)

seconds() {  # COMMAND...: wall seconds, to a tenth
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e9 }'
}
rate() { awk -v n="$count" -v s="$1" 'BEGIN { printf "%.1f", n / s }'; }

quorlen() {  # JOBS
    rm -rf "$work/q" && mkdir "$work/q"
    "$cli" compose --quiet --sort name --jobs "$1" -o "$work/q/sheet.jpg" "$work/photos"
}
montage_pages() {
    rm -rf "$work/gm" && mkdir "$work/gm"
    local page=0
    for ((i = 0; i < count; i += 15)); do
        page=$((page + 1))
        gm montage -size 436x436 -geometry 218x218+3+3 -tile 5x3 -background '#f0f0f0' \
            "${photos[@]:i:15}" "$work/gm/sheet-$page.jpg"
    done
}
vips_pages() {
    rm -rf "$work/vips" && mkdir "$work/vips"
    vipsthumbnail --size 218x218 -o "$work/vips/%s.v" "${photos[@]}"
    local thumbs=("$work"/vips/*.v) page=0
    for ((i = 0; i < count; i += 15)); do
        page=$((page + 1))
        vips arrayjoin "${thumbs[*]:i:15}" "$work/vips/sheet-$page.jpg" --across 5 --shim 6 \
            --background 240
    done
}

one=$(seconds quorlen 1)
two=$(seconds quorlen 2)
gm=$(seconds montage_pages)
vips=$(seconds vips_pages)
echo "$count photographs of 12 MP (4000 x 3000), sheets of 15, on $(nproc) processors"
printf '  %-40s %6s s %7s photographs/s\n' "Quorlen, 1 job" "$one" "$(rate "$one")" \
    "Quorlen, 2 jobs" "$two" "$(rate "$two")" \
    "gm montage (default threads)" "$gm" "$(rate "$gm")" \
    "vipsthumbnail + vips arrayjoin (default)" "$vips" "$(rate "$vips")"
awk -v a="$one" -v b="$two" 'BEGIN { printf "  two jobs / one job = %.2fx\n", a / b }'

for n in 300 3000; do
    rm -rf "$work/many" && make_photos "$work/many" "$n"
    rm -rf "$work/q" && mkdir "$work/q"
    /usr/bin/time -f "%M" -o "$work/rss" "$cli" compose --quiet --sort name \
        -o "$work/q/sheet.jpg" "$work/many" >/dev/null 2>&1
    echo "  peak memory, $n photographs, every processor: $(( $(tail -1 "$work/rss") / 1024 )) MB"
done
