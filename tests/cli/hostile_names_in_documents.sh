#!/usr/bin/env bash
# Names holding markup, quotes, escape sequences and controls stay text in the documents a run
# writes: the index and the maps hold no raw control character and no markup of a name's (read
# back with Python's HTML parser, each link leading to its photograph), and the PDF is valid to
# qpdf with the folder's name as its title.
# usage: hostile_names_in_documents.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
folder=$'<i>Fest & "q" \'a\' \e[2J\a\xc2\x9b end'
mkdir -p "$scratch/$folder" "$scratch/sheets"
for name in $'<script>alert(1)\e]0;t\a' $'a&amp;b "c" \x7f' '"><img src=x onerror=alert(1)>' plain; do
    cp "$data/formats/fixture.jpg" "$scratch/$folder/$name.jpg"
done
"$cli" compose --quiet --sort name --label filename --map -o "$scratch/sheets/s.jpg" \
    "$scratch/$folder" >/dev/null || status=1
"$cli" compose --quiet --sort name --label filename -o "$scratch/sheets/s.pdf" \
    "$scratch/$folder" >/dev/null || status=1
checked=$(qpdf --check "$scratch/sheets/s.pdf" 2>&1)
if [ $? -ne 0 ] || grep -qi "warning\|damaged\|error:" <<<"$checked"; then
    echo "qpdf --check: $checked" >&2
    status=1
fi
qpdf --json "$scratch/sheets/s.pdf" >"$scratch/s.json" || status=1

PYTHONPATH="$(dirname "$0")" python3 - "$scratch" "$folder" <<'PY' || status=1
import html.parser, json, os, sys, urllib.parse
from checks import check, finish
scratch, folder = sys.argv[1], sys.argv[2]
photos = os.path.join(scratch, folder)
sheets = os.path.join(scratch, "sheets")
names = sorted(os.listdir(photos))


class Read(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.links, self.text = [], [], ""

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        for name, value in attrs:
            if name in ("href", "src") and not value.startswith("#"):
                self.links.append((tag, urllib.parse.unquote(value)))

    def handle_data(self, data):
        self.text += data


for page in ("index.html", "s-1.html"):
    with open(os.path.join(sheets, page), "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")  # fails the test where it is no UTF-8
    bad = [c for c in text if (ord(c) < 0x20 and c not in "\t\r\n") or 0x7F <= ord(c) <= 0x9F]
    check(not bad, f"{page}: raw controls {bad!r}")
    read = Read()
    read.feed(text)
    read.close()
    check("script" not in read.tags and "i" not in read.tags,
          f"{page}: a name's markup became markup: {read.tags}")
    check(not any(t == "img" and link == "x" for t, link in read.links),
          f"{page}: a name's <img> became an image")
    for tag, link in read.links:
        check(os.path.exists(os.path.join(sheets, link)), f"{page}: {link!r} leads nowhere")
    if page == "s-1.html":
        areas = sorted(os.path.basename(l) for t, l in read.links if t == "area")
        check(areas == names, f"{page}: the areas link {areas}, not {names}")
    else:
        check("<i>Fest & \"q\" 'a'" in read.text, f"{page}: the title reads {read.text!r}")

with open(os.path.join(scratch, "s.json"), encoding="utf-8") as f:
    document = json.load(f)
objects = document.get("objects") or {k: v.get("value", v)
                                      for k, v in document["qpdf"][1].items()}
titles = [o["/Title"] for o in objects.values() if isinstance(o, dict) and "/Title" in o]
check(len(titles) == 1 and "<i>Fest & \"q\" 'a'" in titles[0],
      f"the PDF's title: {titles}")
finish()
PY
exit $status
