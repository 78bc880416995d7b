# Shared by the comparison scripts, sourced first: sets up the packages they measure against,
# moves to the repository root, and gives `build`, a scratch folder `work` (QUORLEN_BENCH_DIR to
# keep one) and best_ms COMMAND..., the shortest wall time in milliseconds of $runs runs. Every
# program measured runs on one thread.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
./scripts/setup-deps.sh --bench

build=build/release
work=${QUORLEN_BENCH_DIR:-}
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
export OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1 VIPS_CONCURRENCY=1 QT_QPA_PLATFORM=offscreen

runs=${runs:-5}
best_ms() {
    local best=""
    for _ in $(seq "$runs"); do
        local start end ms
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        ms=$(( (end - start) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

# Four distinct JPEGs of W x H made from one bench picture, $work/plain.jpg, flip.jpg, flop.jpg
# and negate.jpg, for runs of many photographs that need not decode alike: make_variants W H
variants=(plain flip flop negate)
make_variants() {
    "$build/bench/photo_ppm" "$1" "$2" "$work/base.ppm"
    for variant in "${variants[@]}"; do
        case $variant in
            plain) cp "$work/base.ppm" "$work/$variant.ppm" ;;
            *) gm convert "$work/base.ppm" "-$variant" "$work/$variant.ppm" ;;
        esac
        cjpeg -quality 90 -outfile "$work/$variant.jpg" "$work/$variant.ppm"
    done
}
