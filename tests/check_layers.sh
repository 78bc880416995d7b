#!/usr/bin/env bash
# Fails when a file of a module includes a header of a module above it, however the include is
# written: indented, with space after the "#", in quotes or in angle brackets.
set -euo pipefail
cd "$(dirname "$0")/../src"
declare -A allowed=(
    [raster]="raster"
    [picturefiles]="picturefiles raster"
    [strip]="strip raster"
    [sourcelist]="sourcelist picturefiles raster"
    [compose]="compose strip picturefiles raster"
    [desktop]="desktop strip raster"
    [run]="run compose sourcelist strip picturefiles raster"
    [cli]="cli run compose sourcelist strip picturefiles raster"
)
# Every folder of src/ is a module; an angle-bracket include of any other folder is a system
# library's (<sys/stat.h>, <libexif/exif-data.h>).
modules=" $(find . -mindepth 1 -maxdepth 1 -type d -printf '%f ') "
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][a-z_]+/'
status=0
for module in "${!allowed[@]}"; do
    while IFS=: read -r file _ line; do
        used=${line#*include}
        used=${used#"${used%%[\"<]*}"}
        quote=${used:0:1}
        used=${used:1}
        used=${used%%/*}
        if [[ $quote == "<" && $modules != *" $used "* ]]; then
            continue
        fi
        if [[ " ${allowed[$module]} " != *" $used "* ]]; then
            echo "$file includes $used, a layer above $module" >&2
            status=1
        fi
    done < <(grep -rnE "$include" "$module" || true)
done
exit $status
