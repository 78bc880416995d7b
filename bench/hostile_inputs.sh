#!/bin/bash
# Wall time and peak memory of reading each hostile input (bench/hostile_files.cpp and the HEIF
# files of tests/data/corrupt/make_heif_bounds.py), and of
# writing the largest page the layout allows in every format. Prints one line per case; a
# refusal shows the message. QUORLEN_BENCH_LARGEST_PAGE=0 leaves the pages out.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake --build "$build" --target quorlen-cli hostile_files >/dev/null
cli=$build/src/quorlen-cli
"$build/bench/hostile_files" "$work/in"
photo=tests/data/formats/big_1001x751.jpg

measure() {  # LABEL COMMAND...
    local label=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>&1
    local status=$?
    read -r seconds kb < <(tail -1 "$work/time")
    printf '%-34s %7.1f s %7d MB  exit %d  %s\n' "$label" "$seconds" $((kb / 1024)) "$status" \
        "$(grep -v '^Command' "$work/out" | head -1 | cut -c1-90)"
}

measure "progressive JPEG, 500 scans" "$cli" compose -o "$work/p.bmp" "$work/in/progressive_500_scans.jpg"
measure "progressive JPEG, 600 scans" "$cli" compose -o "$work/p.bmp" "$work/in/progressive_600_scans.jpg"
measure "JPEG, 500 refinement scans" "$cli" compose -o "$work/p.bmp" "$work/in/refinement_500_scans.jpg"
measure "arithmetic JPEG claiming 268 MP" "$cli" compose -o "$work/p.bmp" "$work/in/arithmetic_claims_16384.jpg"
measure "JPEG XL 16384^2, 20 layers" "$cli" compose -o "$work/p.bmp" "$work/in/jxl_16384_20_layers.jxl"
measure "JPEG XL 4096^2, 200 layers" "$cli" compose -o "$work/p.bmp" "$work/in/jxl_4096_200_layers.jxl"
for f in deflate_16384.tif claims_16384.tif transparent_1bit_16384.emf ellipses_100000.emf; do
    measure "$f (background)" "$cli" compose --tile "$work/in/$f" -o "$work/p.bmp" "$photo"
done
# HEIF and AVIF files whose streams, grids or item tables ask for far more than their size.
python3 tests/data/corrupt/make_heif_bounds.py --large "$work/heif"
for f in "$work"/heif/*; do
    measure "$(basename "$f")" "$cli" convert "$f" "$work/heif.png"
done
# Four copies on one page, decoded one at a time and side by side: the decoders share one
# memory budget, so four jobs hold no more than it allows, and every one ends within 10 s and
# 2 GB.
four_copies() {  # FILE
    for jobs in 1 4; do
        measure "4 x $(basename "$1"), --jobs $jobs" "$cli" compose --jobs $jobs -o "$work/p.bmp" \
            "$1" "$1" "$1" "$1"
    done
}
for f in heif_2048_items_65535_empty_extents.heic heif_1024_tiles_640_alpha_lists.heic \
    avif_layer_upscaled_to_8192.avif avif_layer_upscaled_to_declared_size.avif heif_stream_8192.heic; do
    four_copies "$work/heif/$f"
done
for f in progressive_500_scans.jpg progressive_600_scans.jpg refinement_500_scans.jpg \
    arithmetic_claims_16384.jpg jxl_16384_20_layers.jxl jxl_4096_200_layers.jxl; do
    four_copies "$work/in/$f"
done
# Photographs whose XMP asks for far more than their picture (bench/hostile_files.cpp): composed,
# under --sort rating (which reads every photograph's metadata) and, for the PNGs, as the
# background; then four copies of each read at once with --jobs 4. The PNGs are named .jpg to
# be taken as photographs: the metadata reader goes by their content.
xmp_case() {  # LABEL FILE OPTIONS...
    local label=$1 file=$2
    shift 2
    local copies=("$file")
    for i in 1 2 3; do
        copies+=("$work/xmp-copy-$i.${file##*.}")
        cp "$file" "${copies[-1]}"
    done
    measure "$label" "$cli" compose "$@" -o "$work/p.bmp" "$file"
    measure "$label, 4 at once" "$cli" compose --jobs 4 "$@" -o "$work/p.bmp" "${copies[@]}"
    rm -f "$work"/xmp-copy-* "$work"/p*.bmp
}
for f in png_160_compressed_xmp png_300_compressed_xmp png_30_xmp_packets; do
    cp "$work/in/$f.png" "$work/in/$f.jpg"
    xmp_case "$f.png (background)" "$photo" --tile "$work/in/$f.png"
    xmp_case "$f.jpg --sort rating" "$work/in/$f.jpg" --sort rating
done
for f in dng_byte_tag_40000_namespaces.dng dng_ascii_tag_40000_namespaces.dng \
    raf_40000_namespaces.raf mrw_40000_namespaces.mrw cr3_moov_40000_namespaces.cr3; do
    xmp_case "$f" "$work/in/$f"
    xmp_case "$f --sort rating" "$work/in/$f" --sort rating
done
for f in webp_30_xmp_packets.webp jxl_30_xmp_packets.jxl jpeg_200_xmp_segments.jpg \
    jpeg_1000_xmp_segments.jpg; do
    xmp_case "$f --sort rating" "$work/in/$f" --sort rating
    xmp_case "$f --show-rating" "$work/in/$f" --show-rating
done
# The large TIFF files as the background of four pages composed side by side (each page loads
# it).
for f in deflate_16384.tif claims_16384.tif; do
    for jobs in 1 4; do
        measure "4 pages on $f, --jobs $jobs" "$cli" compose --jobs $jobs --page single \
            --columns 1 --single-row --cell 100 --tile "$work/in/$f" -o "$work/p.bmp" \
            "$photo" "$photo" "$photo" "$photo"
    done
done
if [ "${QUORLEN_BENCH_LARGEST_PAGE:-1}" = 1 ]; then
    for ext in bmp emf png tga gif jpg jp2; do
        measure "largest page as .$ext" "$cli" compose --size 680x680 --dpi 600 \
            -o "$work/largest.$ext" "$photo"
        rm -f "$work"/largest*
    done
    # The largest JPEG 2000 page allowed.
    measure "largest .jp2 allowed (535 mm)" "$cli" compose --size 535x535 --dpi 600 \
        -o "$work/largest.jp2" "$photo"
    rm -f "$work"/largest*
fi
# Photographs cut by another program while they are read: tests/cli/cut_while_read.cpp, preloaded,
# shortens the file at each read quorlen-cli makes of it in turn (to where the read starts, or
# three bytes on); one line gives the worst wall time and peak memory over every cut and the exit
# statuses seen, with one job and with four.
c++ -std=c++20 -O2 -shared -fPIC -o "$work/cut_while_read.so" tests/cli/cut_while_read.cpp -ldl
"$build/bench/photo_ppm" 8000 6000 "$work/large.ppm" && cjpeg -quality 90 -outfile "$work/large.jpg" "$work/large.ppm"
measure_cuts() {  # LABEL FIXTURE KEEP COMMAND...
    local label=$1 fixture=$2 keep=$3
    shift 3
    local photo=$work/cut/photo-cut.${fixture##*.} worst_s=0 worst_kb=0 statuses="" first=""
    mkdir -p "$work/cut"
    cp "$fixture" "$photo"
    QUORLEN_CUT_NAME=photo-cut QUORLEN_CUT_COUNT=$work/count LD_PRELOAD=$work/cut_while_read.so \
        "$@" "$photo" >/dev/null 2>&1
    local reads
    reads=$(cat "$work/count")
    for ((at = 1; at <= reads; ++at)); do
        cp "$fixture" "$photo"
        QUORLEN_CUT_NAME=photo-cut QUORLEN_CUT_AT=$at QUORLEN_CUT_KEEP=$keep \
            LD_PRELOAD=$work/cut_while_read.so /usr/bin/time -f "%e %M" -o "$work/time" \
            "$@" "$photo" >"$work/out" 2>&1
        local code=$?
        read -r seconds kb < <(tail -1 "$work/time")
        worst_s=$(echo "$seconds $worst_s" | awk '{ print ($1 > $2) ? $1 : $2 }')
        ((kb > worst_kb)) && worst_kb=$kb
        [[ " $statuses " == *" $code "* ]] || statuses="$statuses $code"
        if [ -z "$first" ] && [ "$code" != 0 ]; then
            first=$(grep -v '^Command' "$work/out" | grep -v 'pages,' | head -1 | cut -c1-70)
        fi
    done
    printf '%-34s %7.1f s %7d MB  %d cuts, exit%s  %s\n' "$label" "$worst_s" $((worst_kb / 1024)) \
        "$reads" "$statuses" "$first"
}
for jobs in 1 4; do
    sheet=(compose --jobs $jobs --sort rating --label template --label-template '{title} {date}'
        -o "$work/cut.png")
    measure_cuts "JPEG XL Exif box cut, jobs $jobs" tests/data/metadata/exposure.jxl 3 "$cli" "${sheet[@]}"
    measure_cuts "HEIC cut, jobs $jobs" tests/data/metadata/exposure.heic 0 "$cli" "${sheet[@]}"
    measure_cuts "DNG cut, jobs $jobs" tests/data/formats/fixture.dng 0 "$cli" "${sheet[@]}"
    measure_cuts "JPEG cut, jobs $jobs" tests/data/metadata/exposure.jpg 3 "$cli" "${sheet[@]}"
    measure_cuts "8000x6000 JPEG cut, jobs $jobs" "$work/large.jpg" 0 "$cli" "${sheet[@]}"
done
