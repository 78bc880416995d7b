#!/usr/bin/env bash
# Image maps written into another folder than the photographs: every area link, in each link
# style, leads to the photograph placed in that area, whatever its name holds (blanks, '#', '%',
# letters beyond ASCII) and when two folders hold photographs of the same name.
source "$(dirname "$0")/common.sh"
photo="$data/formats/fixture.jpg"
mkdir -p "$scratch/Pictures/Wedding day" "$scratch/Pictures/Party #2"
mkdir -p "$scratch/Sheets/"{default,name,relative,absolute}
for name in "a b.jpg" "100%.jpg" "#1.jpg" "Zoë.jpg" "same.jpg"; do
    cp "$photo" "$scratch/Pictures/Wedding day/$name"
done
cp "$data/formats/orientation-6.jpg" "$scratch/Pictures/Party #2/same.jpg"

for style in default name relative absolute; do
    option=()
    [[ $style == default ]] || option=(--map-links "$style")
    "$cli" compose --quiet --map "${option[@]}" --label filename -o "$scratch/Sheets/$style/s.jpg" \
        "$scratch/Pictures/Wedding day" "$scratch/Pictures/Party #2" >/dev/null 2>"$scratch/err" || {
        echo "--map-links $style:"; cat "$scratch/err"; status=1
    } >&2
done

PYTHONPATH="$(dirname "$0")" python3 - "$scratch" <<'PY' || status=1
import html.parser, os, sys, urllib.parse
from checks import check, finish
scratch = sys.argv[1]
pictures = os.path.join(scratch, "Pictures")
placed = sorted(os.path.join(folder, name) for folder, _, names in os.walk(pictures)
                for name in names)


class Areas(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []

    def handle_starttag(self, tag, attrs):
        if tag == "area":
            self.links.append(dict(attrs)["href"])


def links(style):
    parser = Areas()
    with open(os.path.join(scratch, "Sheets", style, "s-1.html"), encoding="utf-8") as page:
        parser.feed(page.read())
    return parser.links


def resolved(style, link):
    # What a browser opens: the link against the map's own address.
    base = "file://" + urllib.parse.quote(os.path.join(scratch, "Sheets", style, "s-1.html"))
    target = urllib.parse.urlsplit(urllib.parse.urljoin(base, link))
    return urllib.parse.unquote(target.path) if target.scheme == "file" and not target.fragment \
        else None


for style in ("default", "relative", "absolute"):
    found = [resolved(style, link) for link in links(style)]
    check(sorted(f for f in found if f) == placed and len(found) == len(placed),
          "%s links lead to %s, not to %s" % (style, found, placed))
check(all(link.startswith("file:///") for link in links("absolute")), "absolute links")
# The window's style: bare file names, for a map published beside the photographs.
check([urllib.parse.unquote(link) for link in links("name")] ==
      [os.path.basename(resolved("relative", link)) for link in links("relative")],
      "name links are the file names: %s" % links("name"))
finish()
PY
exit $status
