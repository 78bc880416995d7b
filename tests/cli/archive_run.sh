#!/usr/bin/env bash
# A run of several pages: the same files whatever the number of jobs, a page range gives the
# pages of the whole run, the index and the maps link every page, and a photograph that cannot
# be read is named once and gives exit status 3.
# usage: archive_run.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
mkdir -p "$scratch/photos" "$scratch/one" "$scratch/two" "$scratch/many" "$scratch/range" \
    "$scratch/loud"
i=0
for f in "$data"/formats/orientation-?.jpg; do
    i=$((i + 1))
    cp "$f" "$scratch/photos/$(printf 'p%02d' "$i") #$i.jpg"
done
echo "not a photograph" >"$scratch/photos/p05 #5.jpg"  # replaces one: eight photographs in all
layout=(--page custom --size 100x45 --columns 3 --sort name --label filename --page-number)

run() {  # FOLDER OPTIONS...: the run's exit status; its messages in FOLDER/err
    local folder=$1
    shift
    "$cli" compose "${layout[@]}" --map -o "$folder/sheet.jpg" "$@" "$scratch/photos" \
        >"$folder/out" 2>"$folder/err"
}
run "$scratch/one" --jobs 1 --quiet
one=$?
run "$scratch/many" --jobs "$(nproc)" --quiet
many=$?
# Two jobs share two processors between pages of three photographs and a last one of two.
run "$scratch/two" --jobs "$(( $(nproc) < 2 ? $(nproc) : 2 ))" --quiet
two=$?
run "$scratch/range" --pages 2
range=$?
run "$scratch/loud" --jobs 1

if [[ $one -ne 3 || $many -ne 3 || $two -ne 3 ]]; then
    echo "a damaged photograph gave exit status $one, $two and $many, not 3" >&2
    status=1
fi
if [[ "$(grep -c 'p05 #5.jpg failed to load' "$scratch/one/err")" != 1 ]]; then
    echo "the damaged photograph was not named once:" >&2
    cat "$scratch/one/err" >&2
    status=1
fi
# Off a terminal, progress is a whole line a page, with the photograph's message on its own.
expected=$'quorlen-cli: 1/3 pages\nquorlen-cli: File: [5]\nquorlen-cli: 2/3 pages\nquorlen-cli: 3/3 pages'
if [ "$(sed -E 's/(pages|\[5\]).*/\1/' "$scratch/loud/err")" != "$expected" ]; then
    echo "progress off a terminal:" >&2
    cat "$scratch/loud/err" >&2
    status=1
fi
# Same files, same page names in the same order, same messages, with one job, two or many.
for jobs in two many; do
    for f in "$scratch"/one/sheet* "$scratch"/one/index.html "$scratch"/one/err; do
        cmp -s "$f" "$scratch/$jobs/$(basename "$f")" || {
            echo "$(basename "$f") differs between one job and $jobs" >&2
            status=1
        }
    done
    [ "$(sed "s|$scratch/one/||" "$scratch/one/out")" = \
        "$(sed "s|$scratch/$jobs/||" "$scratch/$jobs/out")" ] ||
        { echo "the pages were named in another order with $jobs jobs" >&2; status=1; }
done
# The page range holds page 2 only (with the damaged photograph), exactly as the whole run
# made it.
if [[ $range -ne 3 || "$(ls "$scratch/range" | grep -c '^sheet-')" != 3 ]]; then
    echo "--pages 2: exit $range, files: $(ls "$scratch/range")" >&2
    status=1
fi
for f in sheet-2.jpg sheet-2.html sheet-2.thumb.jpg index.html; do
    cmp -s "$scratch/range/$f" "$scratch/one/$f" || {
        echo "$f of --pages 2 differs from the whole run's" >&2
        status=1
    }
done

# Every link of the index and of the maps leads to a page of the run or one of its photographs.
PYTHONPATH="$(dirname "$0")" python3 - "$scratch/one" "$scratch/photos" <<'PY' || status=1
import html.parser, os, sys, urllib.parse
from checks import check, finish
folder, photos = sys.argv[1], sys.argv[2]

class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []
    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("href", "src") and not value.startswith("#"):
                self.links.append((tag, urllib.parse.unquote(value)))

def links(name):
    parser = Links()
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        parser.feed(f.read())
    return parser.links


index = links("index.html")
# Each page's thumbnail opens its map; under it, links to the page and the map.
check([l for t, l in index if t == "a"] ==
      [l for n in (1, 2, 3) for l in (f"sheet-{n}.html", f"sheet-{n}.jpg", f"sheet-{n}.html")],
      f"index links: {index}")
for tag, link in index:
    check(os.path.exists(os.path.join(folder, link)), f"index.html: {link} is missing")
for page in (1, 2, 3):
    found = links(f"sheet-{page}.html")
    navigation = [l for t, l in found if t == "a"]
    expected = ([f"sheet-{page - 1}.html"] if page > 1 else []) + ["index.html"] + \
               ([f"sheet-{page + 1}.html"] if page < 3 else [])
    check(navigation == expected, f"sheet-{page}.html navigation: {navigation}")
    for tag, link in found:
        where = photos if tag == "area" else folder
        check(os.path.exists(os.path.join(where, link)), f"sheet-{page}.html: {link} is missing")
finish()
PY

# The run's page count, for sharing it out.
[ "$("$cli" compose "${layout[@]}" --page-count "$scratch/photos")" = 3 ] ||
    { echo "--page-count does not say 3" >&2; status=1; }

# A page outside the run is refused.
"$cli" compose "${layout[@]}" --pages 4 -o "$scratch/range/x.jpg" "$scratch/photos" 2>"$scratch/err"
if [[ $? -ne 1 ]] || ! grep -q -- "--pages must be 1 to 3, not 4" "$scratch/err"; then
    echo "--pages 4 of 3 pages was not refused" >&2
    status=1
fi
exit $status
