#!/usr/bin/env bash
# Wall time, processor time and peak memory of quorlen-cli composing runs of 1,000 and 10,000
# small photographs (sheets, maps, thumbnails and the index), so that a run's cost can be seen
# to grow with its length and its memory not to.
# Run from the repository root: bench/long_run_bench.sh [COUNT...] (1000 10000); JOBS=N for
# --jobs N (every processor otherwise), SORT=date for --sort date (name otherwise).
set -euo pipefail
runs=1
source "$(dirname "$0")/common.sh"
unset OMP_NUM_THREADS  # nproc follows it
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000)
jobs=()
[ -n "${JOBS:-}" ] && jobs=(--jobs "$JOBS")
cmake --build "$build" --target quorlen-cli photo_ppm >/dev/null
cli=$build/src/quorlen-cli

# Sixteen distinct small photographs (1024 x 768, about 100 KB each), then as many names as
# asked for, hard-linked to them in turn.
"$build/bench/photo_ppm" 2048 1536 "$work/base.ppm"
variants=()
for turn in none flip flop negate; do
    for corner in 0+0 1024+0 0+768 1024+768; do
        name=$turn-$corner
        case $turn in
            none) gm convert "$work/base.ppm" -crop "1024x768+${corner/+/+}" "$work/$name.ppm" ;;
            *) gm convert "$work/base.ppm" -crop "1024x768+${corner/+/+}" "-$turn" "$work/$name.ppm" ;;
        esac
        cjpeg -quality 85 -outfile "$work/$name.jpg" "$work/$name.ppm"
        rm "$work/$name.ppm"
        variants+=("$work/$name.jpg")
    done
done
make_photos() {  # FOLDER COUNT
    rm -rf "$1" && mkdir -p "$1"
    for ((i = 1; i <= $2; i++)); do
        ln "${variants[i % ${#variants[@]}]}" "$1/$(printf 'IMG_%05d' "$i").jpg"
    done
}

measure() {  # COUNT: one line of the table
    local count=$1
    make_photos "$work/photos" "$count"
    rm -rf "$work/sheets" && mkdir "$work/sheets"
    /usr/bin/time -v -o "$work/time" "$cli" compose --quiet --sort "${SORT:-name}" "${jobs[@]}" \
        --map -o "$work/sheets/sheet.jpg" "$work/photos" >/dev/null
    local pages
    pages=$(find "$work/sheets" -name 'sheet-*.html' | wc -l)
    awk -v n="$count" -v pages="$pages" -F': ' '
        /Elapsed \(wall clock\)/ { k = split($2, t, ":"); wall = 0
                                   for (i = 1; i <= k; i++) wall = wall * 60 + t[i] }
        /User time/ { user = $2 }
        /System time/ { sys = $2 }
        /Maximum resident set size/ { rss = $2 / 1024 }
        END { printf "  %6d %6d %9.1f %9.1f %9.2f %9.0f\n", n, pages, wall, user + sys,
                     1000 * wall / n, rss }' "$work/time"
}

echo "quorlen-cli compose --sort ${SORT:-name} --map ${jobs[*]:-(every processor)}," \
    "1024 x 768 JPEGs, on $(nproc) processors"
printf '  %6s %6s %9s %9s %9s %9s\n' photos pages "wall s" "CPU s" "s/1000" "peak MB"
for count in "${counts[@]}"; do
    measure "$count"
done
