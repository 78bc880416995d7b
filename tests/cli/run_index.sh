#!/usr/bin/env bash
# The index.html of a run: the run's title, dates and counts at the top; under each sheet's
# thumbnail the photographs it holds (first and last file name, or date when sorted by date)
# and links to the sheet and its map; every name escaped; tidy finds nothing to report;
# thumbnails hold twice the pixels they are shown at where the sheet has them; and a run shared
# out by --pages and gathered as docs/archives.md says gives the whole run's files.
# usage: run_index.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
# The folder's name is the run's title.
photos="$scratch/Feier & <Gäste> \"23\""
mkdir -p "$photos" "$scratch/names" "$scratch/dates" "$scratch/part1" "$scratch/part2" \
    "$scratch/gathered"
names=("01 a&b.jpg" "02 <tag>.jpg" "03 \"quoted\" 'single'.jpg" "04 Köln.jpg"
       "05 hash#frag?.jpg" "06 100%.jpg" $'07 \xff latin1.jpg')
taken=("2023:07:02 10:00:00" "2023:07:01 09:15:00" "2023:07:01 09:15:30" "2023:07:03 18:40:00"
       "2023:07:02 11:30:00" "" "2023:07:01 17:05:00")
for i in "${!names[@]}"; do
    file="$photos/${names[$i]}"
    cp "$data/formats/orientation-$((i + 1)).jpg" "$file"
    # Every photograph dated by its EXIF date but one, which goes by its file's date.
    exiftool -q -overwrite_original -DateTimeOriginal="${taken[$i]}" "$file" || status=1
done
TZ=UTC touch -d "2023-07-04 08:00:00" "$photos/06 100%.jpg"

out="Sheets & <1>.jpg"
"$cli" compose --page custom --size 100x45 --columns 3 --label filename --sort name --map \
    --quiet -o "$scratch/names/$out" "$photos" >/dev/null || status=1
dated=(--page custom --size 300x110 --columns 3 --sort date --map --quiet)
"$cli" compose "${dated[@]}" -o "$scratch/dates/$out" "$photos" >/dev/null || status=1
"$cli" compose "${dated[@]}" --pages 1-2 -o "$scratch/part1/$out" "$photos" >/dev/null ||
    status=1
"$cli" compose "${dated[@]}" --pages 3 -o "$scratch/part2/$out" "$photos" >/dev/null || status=1

# Gathered as the docs say: the parts' folders copied into one, either part's index will do.
for part in part1 part2; do
    cmp -s "$scratch/$part/index.html" "$scratch/dates/index.html" ||
        { echo "$part wrote another index.html than the whole run" >&2; status=1; }
done
for part in part1 part2; do
    cp "$scratch/$part"/* "$scratch/gathered/" || status=1
done
diff -r "$scratch/dates" "$scratch/gathered" >&2 ||
    { echo "the gathered parts differ from the whole run" >&2; status=1; }

for run in names dates; do
    # tidy 5.6 predates the loading attribute of HTML5 and calls it proprietary; nothing else
    # may be reported.
    report=$(tidy -errors -q "$scratch/$run/index.html" 2>&1 |
        grep -v 'Warning: <img> proprietary attribute "loading"')
    [ -z "$report" ] || { echo "tidy on the $run run's index.html:" >&2; echo "$report" >&2; status=1; }
done

PYTHONPATH="$(dirname "$0")" python3 - "$scratch" "$photos" <<'PY' || status=1
import html.parser, os, struct, sys, urllib.parse
from checks import check, finish
scratch, photos = sys.argv[1], sys.argv[2]
title = 'Feier & <Gäste> "23"'
stem = "Sheets & <1>"


class Index(html.parser.HTMLParser):
    """The heading, and each figure's thumbnail, caption and links."""
    def __init__(self):
        super().__init__()
        self.texts, self.figures, self.open = {}, [], []
    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.open.append(tag)
        if tag == "figure":
            self.figures.append({"links": [], "img": None, "bold": "", "caption": ""})
        elif tag == "img":
            self.figures[-1]["img"] = attrs
        elif tag == "a":
            self.figures[-1]["links"].append(attrs["href"])
    def handle_endtag(self, tag):
        self.open.pop()
    def handle_data(self, data):
        if "b" in self.open:
            self.figures[-1]["bold"] += data
        if "figcaption" in self.open:
            self.figures[-1]["caption"] += data
        elif self.open and self.open[-1] in ("title", "h1", "p"):
            self.texts[self.open[-1]] = self.texts.get(self.open[-1], "") + data


def jpeg_size(path):
    with open(path, "rb") as f:
        data = f.read()
    at = 2
    while at < len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height
        at += 2 + length
    raise ValueError(f"{path}: no frame header")


def check_index(run, heading, ranges):
    folder = os.path.join(scratch, run)
    with open(os.path.join(folder, "index.html"), "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        check(False, f"{run}: index.html is not UTF-8: {error}")
        return
    index = Index()
    index.feed(text)
    check(index.texts.get("title") == title and index.texts.get("h1") == title,
          f"{run}: title {index.texts.get('title')!r}, heading {index.texts.get('h1')!r}")
    check(index.texts.get("p") == heading, f"{run}: {index.texts.get('p')!r}, not {heading!r}")
    check(len(index.figures) == len(ranges), f"{run}: {len(index.figures)} sheets")
    sheet_width, _ = jpeg_size(os.path.join(folder, f"{stem}-1.jpg"))
    for n, (figure, (held, count)) in enumerate(zip(index.figures, ranges), 1):
        page, sheet_map, thumb = f"{stem}-{n}.jpg", f"{stem}-{n}.html", f"{stem}-{n}.thumb.jpg"
        links = [urllib.parse.unquote_to_bytes(link).decode("utf-8") for link in figure["links"]]
        check(links == [sheet_map, page, sheet_map], f"{run} sheet {n}: links {figure['links']}")
        img = figure["img"]
        check(urllib.parse.unquote(img["src"]) == thumb, f"{run} sheet {n}: thumbnail {img}")
        for link in figure["links"] + [img["src"]]:
            check(not any(c in link for c in ' &<>"#?'), f"{run} sheet {n}: unencoded {link}")
            check(os.path.isfile(os.path.join(folder, urllib.parse.unquote_to_bytes(link).decode())),
                  f"{run} sheet {n}: {link} is missing")
        photographs = f"{count} photograph" + ("s" if count != 1 else "")
        check(figure["bold"] == held, f"{run} sheet {n}: holds {figure['bold']!r}, not {held!r}")
        check(figure["caption"] == f"{held}Sheet {n}, {photographs}{page} \u00b7 image map",
              f"{run} sheet {n}: caption {figure['caption']!r}")
        check(img["alt"] == f"Sheet {n}: {held}", f"{run} sheet {n}: alt {img['alt']!r}")
        # Shown at most 560 CSS pixels wide, from a file with twice the pixels where the
        # sheet has them, in the sheet's proportions.
        width, height = jpeg_size(os.path.join(folder, thumb))
        shown = (int(img["width"]), int(img["height"]))
        check(width == min(sheet_width, 1120) and shown[0] == min(sheet_width, 560),
              f"{run} sheet {n}: a {width}x{height} thumbnail shown at {shown}, sheet {sheet_width} wide")
        check(abs(shown[1] * width / shown[0] - height) <= 1,
              f"{run} sheet {n}: shown at {shown}, the file is {width}x{height}")
    return index


# The days taken leave out the undated photograph's file time.
heading = "2023-07-01 \u2013 2023-07-03 \u00b7 3 sheets, 7 photographs"
# By name: the file names, as they are where they are UTF-8.
check_index("names", heading, [
    ("01 a&b.jpg \u2013 03 \"quoted\" 'single'.jpg", 3),
    ("04 K\u00f6ln.jpg \u2013 06 100%.jpg", 3),
    ("07 \ufffd latin1.jpg", 1)])
# By date: the first and last clock times, the day said once; the sheet that holds only the
# undated photograph by its file's time, marked as such.
check_index("dates", heading, [
    ("2023-07-01 09:15 \u2013 17:05", 3),
    ("2023-07-02 10:00 \u2013 2023-07-03 18:40", 3),
    ("2023-07-04 08:00 (file)", 1)])
# The wide sheets have more pixels than the thumbnails hold; the small ones have not.
check(jpeg_size(os.path.join(scratch, "dates", f"{stem}-1.thumb.jpg"))[0] == 1120,
      "the wide sheets' thumbnails are not 1120 pixels wide")
finish()
PY
exit $status
