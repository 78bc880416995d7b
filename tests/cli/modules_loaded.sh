#!/usr/bin/env bash
# A run loads only the modules its files need: JPEG photographs with the usual labels, map and
# index load none (so it starts without libheif, libjxl, Exiv2, qpdf or GraphicsMagick), and
# each heavy format or option loads its own module and no other.
# usage: modules_loaded.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
# The modules a run loaded, sorted and joined by spaces: the entry points the dynamic loader
# bound, as a module is loaded through its descriptor and the loader never sees its file name.
modules() {
    rm -f "$scratch"/loads.*
    LD_DEBUG=bindings LD_DEBUG_OUTPUT=$scratch/loads "$cli" "$@" >/dev/null 2>"$scratch/stderr" ||
        echo "quorlen-cli $*: $(cat "$scratch/stderr")" >&2
    cat "$scratch"/loads.* 2>/dev/null | grep -o "normal symbol \`quorlen_[a-z]*_module'" |
        sed 's/.*`quorlen_//; s/_module.$//' | sort -u | tr '\n' ' ' | sed 's/ $//'
}
jpegs=("$data/formats/date-a.jpg" "$data/formats/date-b.jpg" "$data/formats/date-c.jpg")
cp "$data/formats/date-a.jpg" "$scratch/rated.jpg"
cat >"$scratch/rated.jpg.xmp" <<'XMP'
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="3"/></rdf:RDF></x:xmpmeta>
XMP
while IFS='|' read -r expected args; do
    # shellcheck disable=SC2086  # the table's arguments are words
    got=$(modules $args)
    if [ "$got" != "$expected" ]; then
        echo "quorlen-cli $args loaded modules \"$got\", expected \"$expected\"" >&2
        status=1
    fi
done <<TABLE
|compose --quiet --map --label date -o $scratch/a.jpg ${jpegs[*]}
|compose --quiet --sort date -o $scratch/b.png ${jpegs[*]}
|convert ${jpegs[0]} $scratch/c.bmp
heif|convert $data/formats/fixture.heic $scratch/d.png
heif|convert $data/formats/fixture.avif $scratch/e.png
jxl|convert $data/formats/fixture.jxl $scratch/f.png
camera|convert $data/formats/fixture.dng $scratch/g.png
magick|convert $data/formats/fixture.ico $scratch/h.png
pdf|compose --quiet -o $scratch/i.pdf ${jpegs[*]}
camera|compose --quiet --min-rating 1 -o $scratch/j.jpg $scratch/rated.jpg ${jpegs[*]}
camera|compose --quiet --label template --label-template {camera} -o $scratch/k.jpg ${jpegs[*]}
TABLE
exit $status
