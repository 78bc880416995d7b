#!/usr/bin/env bash
# quorlen-cli prints its own messages only: no platform warnings of Qt's where XDG_RUNTIME_DIR
# is unset (cron, ssh, CI), no parser errors of the libraries it reads with.
# usage: quiet_stderr.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
unset XDG_RUNTIME_DIR

head -c 200 "$data/formats/fixture.psd" > "$scratch/damaged.wmf"
"$cli" convert "$scratch/damaged.wmf" "$scratch/out.png" 2> "$scratch/err"
code=$?
expected="quorlen-cli: $scratch/damaged.wmf
Cannot load image. Invalid or unexpected WMF image format."
if [[ $code -ne 1 || "$(cat "$scratch/err")" != "$expected" ]]; then
    echo "damaged metafile: exit $code, standard error:" >&2
    cat "$scratch/err" >&2
    status=1
fi

"$cli" convert "$data/formats/fixture.png" "$scratch/out.bmp" 2> "$scratch/err"
code=$?
if [[ $code -ne 0 || -s "$scratch/err" ]]; then
    echo "good conversion: exit $code, standard error:" >&2
    cat "$scratch/err" >&2
    status=1
fi
exit $status
