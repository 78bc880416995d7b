#!/usr/bin/env bash
# Fails when a file of a module includes a header of a module above it.
set -euo pipefail
cd "$(dirname "$0")/../src"
declare -A allowed=(
    [raster]="raster"
    [picturefiles]="picturefiles raster"
    [strip]="strip raster"
    [sourcelist]="sourcelist picturefiles raster"
    [compose]="compose strip picturefiles raster"
    [desktop]="desktop strip raster"
    [cli]="cli compose sourcelist strip picturefiles raster"
)
status=0
for module in "${!allowed[@]}"; do
    while IFS=: read -r file _ include; do
        used=${include#*\"}
        used=${used%%/*}
        if [[ " ${allowed[$module]} " != *" $used "* ]]; then
            echo "$file includes $used, a layer above $module" >&2
            status=1
        fi
    done < <(grep -rn '^#include "[a-z]*/' "$module" || true)
done
exit $status
