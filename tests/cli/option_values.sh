#!/usr/bin/env bash
# Every number and colour of `compose` is checked before use: a value out of range or malformed
# is refused with a message naming the option, before anything is composed or written.
# usage: option_values.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
photo="$data/formats/big_1001x751.jpg"
processors=$(nproc)

# options | the message expected on standard error (a part of it)
refused=(
    "--dpi 30000000|--dpi takes screen or 72 to 1200 dots per inch, not \"30000000\""
    "--dpi 71|--dpi takes screen or 72 to 1200 dots per inch, not \"71\""
    "--dpi 99999999999|--dpi takes screen or 72 to 1200 dots per inch, not \"99999999999\""
    "--spacer 0|--spacer takes 1 to 20, not \"0\""
    "--spacer 21|--spacer takes 1 to 20, not \"21\""
    "--text-font Arial:0|--text-font takes FACE[:POINTS][:STYLE][:COLOUR], with 1 to 1000 points"
    "--caption-font Serif:1001|--caption-font takes FACE[:POINTS][:STYLE][:COLOUR], with 1 to 1000"
    "--size 100001x20|--size takes WIDTHxHEIGHT in whole millimetres, each at most 100000, not \"100001x20\""
    "--jobs 0|--jobs must be 1 or more, not 0"
    "--jobs -2|--jobs must be 1 or more, not -2"
    "--jobs many|--jobs needs a whole number, not \"many\""
    "--background #GGGGGG|--background takes a name (Black, Red, Sky blue, ...), an identifier"
    "--background #-12345|--background takes a name"
    "--background #0x1234|--background takes a name"
    "--border-colour \$0x123456|--border-colour takes a name"
    "--size 680x680 --dpi 600 -o $scratch/page.jp2|too large to save as JPEG 2000"
    "-o $scratch/afile/page.jpg|Cannot create file \"$scratch/afile/page-1.jpg\". Not a directory"
    "--size 40x40 --columns 1 --pages 2 -o $scratch/afile/sub/page.jpg $photo|Cannot create file \"$scratch/afile/sub/page-2.jpg\". Not a directory"
    "-o $scratch/page.xyz|Unknown picture file extension (.xyz)"
    "--paper a6|--paper takes a3, a4, a5, letter"
    "--paper a3 --dpi 1200|larger than the 30000 pixels a side and 268435456 pixels in all"
)
touch "$scratch/afile"  # where a folder would have to be
for row in "${refused[@]}"; do
    options=${row%%|*}
    expected=${row#*|}
    # shellcheck disable=SC2086  # the options are words
    "$cli" compose $options "$photo" >"$scratch/out" 2>"$scratch/err"
    code=$?
    if [[ $code -ne 1 ]] || ! grep -qF -- "$expected" "$scratch/err" || [[ -s "$scratch/out" ]] ||
        compgen -G "$scratch/page*" >/dev/null; then
        echo "$options: exit $code, expected \"$expected\"; standard error:" >&2
        cat "$scratch/err" >&2
        status=1
    fi
done

# Good values at the ends of their ranges are taken.
"$cli" compose --dpi 1200 --size 20x20 --spacer 20 --text-font Arial:1000 --jobs "$processors" \
    --background '#a0B0c0' --border-colour '$00FF8000' -o "$scratch/edge.png" "$photo" \
    >/dev/null 2>"$scratch/err" || { echo "edge values refused:" >&2; cat "$scratch/err" >&2; status=1; }

# A folder of the output that is not there is made, with one line saying so, for pages with
# their maps and index and for a PDF alike.
# options | output | the files expected beside it
made=(
    "--map|new/sheets/summer.jpg|summer-1.jpg summer-1.html summer-1.thumb.jpg index.html"
    "|new pdf/run.pdf|run.pdf"
)
for row in "${made[@]}"; do
    IFS='|' read -r options name files <<<"$row"
    folder=$(dirname "$scratch/$name")
    # shellcheck disable=SC2086  # the options are words
    "$cli" compose --quiet $options -o "$scratch/$name" "$photo" >/dev/null 2>"$scratch/err" ||
        { echo "-o $name: exit $?" >&2; status=1; }
    for file in $files; do
        [[ -s "$folder/$file" ]] || { echo "-o $name: no $file" >&2; status=1; }
    done
    [[ "$(cat "$scratch/err")" == "quorlen-cli: created the folder \"$folder\"" ]] ||
        { echo "-o $name: standard error:" >&2; cat "$scratch/err" >&2; status=1; }
done

# More jobs than the processors the process may use are those processors, said once.
taskset -c 0 "$cli" compose --quiet --jobs 8 -o "$scratch/one.jpg" "$photo" >/dev/null 2>"$scratch/err" &&
    [[ "$(cat "$scratch/err")" == "quorlen-cli: --jobs 8: this machine gives 1 processor; using 1" ]] ||
    { echo "--jobs 8 on one processor:" >&2; cat "$scratch/err" >&2; status=1; }

# A face that is not installed is named once with the face drawn instead; the designed faces,
# drawn in their twins, are not.
"$cli" compose --quiet --text-font "Comic Sans:14" --caption "Run" --caption-font "Comic Sans" \
    -o "$scratch/face.png" "$photo" >/dev/null 2>"$scratch/err" &&
    [[ $(grep -c 'the font "Comic Sans" is not installed: ".\+" is drawn instead' "$scratch/err") == 1 ]] ||
    { echo "a missing face went unsaid or was said twice:" >&2; cat "$scratch/err" >&2; status=1; }
"$cli" compose --quiet --text-font "Arial:9" --caption "Run" --caption-font "Lucida Sans Unicode" \
    -o "$scratch/face.png" "$photo" >/dev/null 2>"$scratch/err" && [[ ! -s "$scratch/err" ]] ||
    { echo "the designed faces were warned about:" >&2; cat "$scratch/err" >&2; status=1; }

# A paper is its size in millimetres.
"$cli" compose --paper A4-landscape -o "$scratch/paper.png" "$photo" >/dev/null 2>&1 &&
    "$cli" compose --size 297x210 -o "$scratch/size.png" "$photo" >/dev/null 2>&1 &&
    cmp -s "$scratch/paper-1.png" "$scratch/size-1.png" ||
    { echo "--paper a4-landscape is not --size 297x210" >&2; status=1; }

# A path that is not there is reported, the run goes on with the others and ends with 3.
"$cli" compose -o "$scratch/run.jpg" "$scratch/not-there.jpg" "$photo" >"$scratch/out" 2>"$scratch/err"
code=$?
if [[ $code -ne 3 || ! -s "$scratch/run-1.jpg" ]] ||
    ! grep -qF "$scratch/not-there.jpg: No such file or directory" "$scratch/err"; then
    echo "missing path: exit $code; standard error:" >&2
    cat "$scratch/err" >&2
    status=1
fi

# compose --help is the help.
"$cli" compose --help >"$scratch/out" 2>&1 && grep -q "^usage: quorlen-cli" "$scratch/out" ||
    { echo "compose --help shows no help" >&2; status=1; }
exit $status
