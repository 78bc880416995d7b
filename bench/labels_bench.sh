#!/usr/bin/env bash
# What labels filled in from each photograph's metadata cost: a run of 1000 photographs of 3
# megapixels, each with EXIF exposure data and an XMP sidecar beside it, composed with the file
# name as label, with a template label and the stars and colour labels, and with the picks chosen
# and sorted by rating too (every photograph's metadata read once for all three).
# Run from the repository root after `cmake --build --preset release`: bench/labels_bench.sh [N]
set -euo pipefail
runs=${runs:-3}
source "$(dirname "$0")/common.sh"
count=${1:-1000}
cmake --build "$build" --target quorlen-cli photo_ppm >/dev/null
cli=$build/src/quorlen-cli

make_variants 2000 1500
for variant in "${variants[@]}"; do
    exiftool -q -overwrite_original -Make=Canon "-Model=Canon EOS R5" "-LensModel=RF24-105mm F4 L" \
        -ExposureTime=1/250 -FNumber=5.6 -ISO=400 -FocalLength=35 -FocalLengthIn35mmFormat=35 \
        "-DateTimeOriginal=2026:06:14 10:00:00" "$work/$variant.jpg"
done
mkdir -p "$work/photos" "$work/out"
for ((i = 1; i <= count; i++)); do
    name=$(printf 'p%05d.jpg' "$i")
    cp "$work/${variants[i % 4]}.jpg" "$work/photos/$name"
    cat > "$work/photos/$name.xmp" <<XMP
<?xml version="1.0" encoding="UTF-8"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
  xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:darktable="http://darktable.sf.net/"
  xmp:Rating="$((i % 6))">
<darktable:colorlabels><rdf:Seq><rdf:li>$((i % 5))</rdf:li></rdf:Seq></darktable:colorlabels>
<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Frame $i of the shoot</rdf:li></rdf:Alt></dc:title>
<dc:subject><rdf:Bag><rdf:li>harbour</rdf:li><rdf:li>dawn</rdf:li></rdf:Bag></dc:subject>
</rdf:Description></rdf:RDF></x:xmpmeta>
XMP
done
# Each run reads the photographs from the page cache, as the first run left them.
cat "$work"/photos/* > /dev/null

template='{stem} · {rating}\n{exposure} · {aperture} · {iso} · {focal}'
for jobs in 1 2; do
    plain=$(best_ms "$cli" compose --quiet --jobs "$jobs" --label filename -o "$work/out/a.jpg" \
        "$work/photos")
    marked=$(best_ms "$cli" compose --quiet --jobs "$jobs" --label-template "$template" \
        --show-rating --show-colour-label -o "$work/out/b.jpg" "$work/photos")
    picks=$(best_ms "$cli" compose --quiet --jobs "$jobs" --label-template "$template" \
        --show-rating --show-colour-label --min-rating 0 --sort rating -o "$work/out/c.jpg" \
        "$work/photos")
    under=$(best_ms "$cli" compose --quiet --jobs "$jobs" --label-template "$template" \
        --show-rating --label-place under --text-font Arial:9:regular:auto \
        -o "$work/out/d.jpg" "$work/photos")
    band=$(best_ms "$cli" compose --quiet --jobs "$jobs" --label-template "$template" \
        --show-rating --label-place band --text-font Arial:9:regular:auto \
        -o "$work/out/e.jpg" "$work/photos")
    echo "$count photographs of 3 MP with sidecars, --jobs $jobs, best of $runs"
    for row in "file-name label:$plain" "template label, stars, swatches:$marked" \
               "the same, picks chosen and sorted by rating:$picks" \
               "template and stars under, colour by background:$under" \
               "template and stars on a band, by background:$band"; do
        name=${row%%:*}; ms=${row##*:}
        printf "  %-46s %7s ms  %s x the file-name label\n" "$name" "$ms" \
            "$(awk -v a="$ms" -v b="$plain" 'BEGIN { printf "%.3f", a / b }')"
    done
done
