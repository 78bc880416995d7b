#!/usr/bin/env bash
# A photograph (or its sidecar) shortened by another program while quorlen-cli reads it: the
# preloaded cut_while_read library cuts the file at each of the reads a run makes of it in turn,
# to where that read starts and to three bytes past it (fewer than any length field holds), in
# compose with the metadata path (--sort rating, a label of recorded fields and the date) and
# in convert. Every run ends with a page or a refusal naming the file, never a sanitizer's
# finding or a signal; a cut at the first read of a picture is refused with its own message.
# usage: cut_while_read.sh QUORLEN_CLI CUT_LIBRARY DATA_DIR CONTAINER
shim=$2
container=$4
set -- "$1" "$3"
source "$(dirname "$0")/common.sh"

# The fixture of each container and the commands that read it: compose takes photographs only,
# convert reads no sidecar.
commands="compose convert"
case $container in
    jpeg) fixture=metadata/exposure.jpg ;;
    jpeg-xmp) fixture=metadata/rejected.jpg ;;
    png) fixture=metadata/exposure.png commands=convert ;;
    webp) fixture=metadata/exposure.webp ;;
    jxl-box) fixture=metadata/exposure.jxl ;;
    jxl-codestream) fixture=formats/fixture.jxl ;;
    heif) fixture=metadata/exposure.heic ;;
    avif) fixture=metadata/exposure.avif ;;
    tiff) fixture=metadata/exposure.tif commands=convert ;;
    dng) fixture=formats/fixture.dng ;;
    cr3) fixture=formats/cut-raw-data.cr3 ;;
    sidecar) fixture=metadata/darktable.jpg sidecar=metadata/darktable.jpg.xmp commands=compose ;;
    *)
        echo "unknown container $container" >&2
        exit 2
        ;;
esac
extension=${fixture##*.}
photo=$scratch/photo-cut.$extension
watched=$photo
[ -n "${sidecar:-}" ] && watched=$photo.xmp

# ASan checks that it is loaded first; the library only wraps calls on their way to it.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
export QUORLEN_CUT_NAME=$(basename "$watched") QUORLEN_CUT_COUNT=$scratch/count

fresh() {
    cp "$data/$fixture" "$photo"
    [ -n "${sidecar:-}" ] && cp "$data/$sidecar" "$photo.xmp"
    rm -rf "$scratch/out"
    mkdir "$scratch/out"
}

compose=(compose --quiet --sort rating --label template --label-template '{title} {camera} {date}'
    -o "$scratch/out/sheet.png")
convert=(convert)

# Runs COMMAND on the photograph, cut at read AT keeping KEEP bytes; prints the exit status.
attempt() {  # AT KEEP COMMAND...
    local at=$1 keep=$2
    shift 2
    fresh
    local target=()
    [ "$1" = convert ] && target=("$scratch/out/converted.png")
    QUORLEN_CUT_AT=$at QUORLEN_CUT_KEEP=$keep LD_PRELOAD=$shim \
        "$cli" "$@" "$photo" "${target[@]}" >/dev/null 2>"$scratch/err"
    echo $?
}

for name in $commands; do
    declare -n command=$name
    code=$(attempt 0 0 "${command[@]}")
    if [ "$code" != 0 ] && [ "$code" != 1 ] && [ "$code" != 3 ]; then
        echo "$container $name: the uncut file ends with exit $code:" >&2
        cat "$scratch/err" >&2
        status=1
        continue
    fi
    reads=$(cat "$scratch/count")
    if [ "$reads" -lt 1 ]; then
        echo "$container $name: no read of $watched was seen" >&2
        status=1
    fi
    for ((at = 1; at <= reads; ++at)); do
        for keep in 0 3; do
            code=$(attempt "$at" "$keep" "${command[@]}")
            case "$code" in
                0) ;;
                1 | 3)
                    if ! grep -q "photo-cut" "$scratch/err"; then
                        echo "$container $name cut at read $at+$keep: exit $code without naming the file:" >&2
                        cat "$scratch/err" >&2
                        status=1
                    fi
                    ;;
                *)
                    echo "$container $name cut at read $at+$keep: exit $code" >&2
                    cat "$scratch/err" >&2
                    status=1
                    ;;
            esac
            if grep -qE 'Sanitizer|runtime error' "$scratch/err"; then
                echo "$container $name cut at read $at+$keep: a sanitizer's finding" >&2
                cat "$scratch/err" >&2
                status=1
            fi
        done
    done
    echo "$container $name: $reads reads, each cut"
done

# Cut to nothing at the first read, which is the metadata's, its values are left out with a
# warning that says why.
if [[ " $commands " == *" compose "* ]]; then
    attempt 1 0 "${compose[@]}" >/dev/null
    expected="quorlen-cli: $watched: the file was changed while it was read, its metadata ignored"
    if ! grep -qxF "$expected" "$scratch/err"; then
        echo "$container compose cut at its first read: no \"$expected\" in:" >&2
        cat "$scratch/err" >&2
        status=1
    fi
fi
# Cut to nothing at the reader's first read, the picture is refused for what happened to it.
if [[ " $commands " == *" convert "* ]]; then
    attempt 1 0 convert >/dev/null
    expected="quorlen-cli: Cannot read file \"$photo\". The file was shortened while it was read."
    if [ "$(cat "$scratch/err")" != "$expected" ]; then
        echo "$container convert cut at its first read: expected \"$expected\", got:" >&2
        cat "$scratch/err" >&2
        status=1
    fi
fi
exit $status
