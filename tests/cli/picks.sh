#!/usr/bin/env bash
# quorlen-cli compose composes only a shoot's picks: --min-rating, --colour-label and --keyword
# read ratings, labels and keywords from each photograph's XMP and its sidecar (which wins),
# count the photographs left out without calling them failures, and --sort rating puts the best
# first. A label template naming a field there is not is refused before anything is written.
# usage: picks.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
shoot=$scratch/shoot
mkdir "$shoot" "$scratch/out"
sidecar() {  # FILE ATTRIBUTES [KEYWORD]
    {
        echo '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
        echo "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:darktable=\"http://darktable.sf.net/\" $2>"
        [ -n "${3:-}" ] && echo "<dc:subject><rdf:Bag><rdf:li>$3</rdf:li></rdf:Bag></dc:subject>"
        echo '</rdf:Description></rdf:RDF></x:xmpmeta>'
    } > "$1"
}
for n in a b c d e; do cp "$data/formats/date-a.jpg" "$shoot/$n.jpg"; done
sidecar "$shoot/a.jpg.xmp" 'xmp:Rating="2"'
sidecar "$shoot/b.jpg.xmp" 'xmp:Rating="5" xmp:Label="Green"' Wedding
sidecar "$shoot/c.xmp" 'xmp:Rating="-1"'  # NAME.xmp, as Lightroom writes it
sidecar "$shoot/d.jpg.xmp" 'xmp:Rating="4"' wedding
sidecar "$shoot/d.xmp" 'xmp:Rating="1"'   # NAME.EXT.xmp comes first
printf '<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaa">]><x>&a;</x>' > "$shoot/e.jpg.xmp"

linked() { grep -o 'href="../shoot/[^"]*"' "$1" | sed 's/href="..\/shoot\///; s/"//' | tr '\n' ' '; }
check() {  # NAME EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "$1: expected \"$2\", got \"$3\"" >&2
        status=1
    fi
}
run() {  # OUT ARGS...
    local out=$1
    shift
    "$cli" compose --quiet --map -o "$scratch/out/$out.png" "$@" "$shoot" \
        > /dev/null 2> "$scratch/out/$out.err"
    echo $?
}

check "min-rating status" 0 "$(run three --min-rating 3)"
check "min-rating picks" "b.jpg d.jpg " "$(linked "$scratch/out/three-1.html")"
check "min-rating count" "quorlen-cli: 3 of 5 photographs left out by --min-rating 3" \
    "$(grep 'left out' "$scratch/out/three.err")"
check "the hostile sidecar is named once" 1 "$(grep -c 'e.jpg.xmp' "$scratch/out/three.err")"

check "min-rating 0 leaves out the rejected" 0 "$(run zero --min-rating 0)"
check "min-rating 0 picks" "a.jpg b.jpg d.jpg e.jpg " "$(linked "$scratch/out/zero-1.html")"

run label --colour-label red,green > /dev/null
check "colour label picks" "b.jpg " "$(linked "$scratch/out/label-1.html")"
run keyword --keyword WEDDING > /dev/null
check "keyword picks" "b.jpg d.jpg " "$(linked "$scratch/out/keyword-1.html")"
check "sorted by rating" "b.jpg d.jpg a.jpg e.jpg c.jpg " "$(run sorted --sort rating > /dev/null
    linked "$scratch/out/sorted-1.html")"

check "a sort by rating names the hostile sidecar once" 1 \
    "$(grep -c 'e.jpg.xmp' "$scratch/out/sorted.err")"

check "nothing kept" 1 "$(run none --min-rating 5 --colour-label blue)"
check "nothing kept says why" \
    "quorlen-cli: None of the 5 photographs is kept by --min-rating 5 --colour-label blue" \
    "$(grep -v e.jpg.xmp "$scratch/out/none.err")"

check "unknown field" 1 "$(run bad --label-template '{stem} {shutter}')"
grep -q 'names "{shutter}", which is not one of its fields: {name}, {stem}' \
    "$scratch/out/bad.err" || { echo "unknown field: $(cat "$scratch/out/bad.err")" >&2; status=1; }
check "nothing written for a refused template" "" "$(ls "$scratch/out" | grep '^bad.*png')"
exit $status
