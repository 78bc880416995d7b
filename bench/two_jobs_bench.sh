#!/usr/bin/env bash
# Wall time of runs of A4 sheets (15 photographs a sheet) with one job and with two on two
# processors (taskset -c 0,1, or the processors named in QUORLEN_BENCH_CPUS), for JPEG
# photographs of 12 and of 1.5 megapixels: two full sheets, a full sheet and a third of one,
# and eight sheets; then what a process costs before its first photograph (quorlen-cli
# --version), the part of a run that no number of jobs shortens.
# Run from the repository root after `cmake --build --preset release`.
set -euo pipefail
runs=7
source "$(dirname "$0")/common.sh"
cpus=${QUORLEN_BENCH_CPUS:-0,1}
cli=$build/src/quorlen-cli
mkdir -p "$work/out"

# The photographs, made once.
for size in 4000x3000 1500x1000; do
    folder=$work/$size
    if [ ! -f "$folder/120.jpg" ]; then
        mkdir -p "$folder"
        "$build/bench/photo_ppm" "${size%x*}" "${size#*x}" "$work/photo.ppm"
        "$cli" convert "$work/photo.ppm" "$work/photo.jpg"
        for i in $(seq -w 1 120); do ln -f "$work/photo.jpg" "$folder/$i.jpg"; done
        rm -f "$work/photo.ppm" "$work/photo.jpg"
    fi
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "Runs of A4 sheets on processors $cpus, best of $runs, new page files each run"
printf "  %-10s %-10s %9s %9s  %s\n" photos sheets "--jobs 1" "--jobs 2" "two jobs / one job"
for size in 4000x3000 1500x1000; do
    for count in 30 20 120; do
        files=("$work/$size"/*.jpg)
        files=("${files[@]:0:$count}")
        one=$(best_ms sh -c 'rm -f "$0"/out/*; exec "$@"' "$work" taskset -c "$cpus" "$cli" \
            compose --quiet --jobs 1 -o "$work/out/run.jpg" "${files[@]}")
        two=$(best_ms sh -c 'rm -f "$0"/out/*; exec "$@"' "$work" taskset -c "$cpus" "$cli" \
            compose --quiet --jobs 2 -o "$work/out/run.jpg" "${files[@]}")
        printf "  %-10s %-10s %6s ms %6s ms  %s\n" "$count x $size" \
            "$(awk -v n="$count" 'BEGIN { printf "%.2f", n / 15 }')" "$one" "$two" \
            "$(ratio "$two" "$one")"
    done
done
start=$(best_ms taskset -c "$cpus" "$cli" --version)
echo "  a process's start (quorlen-cli --version): $start ms"
