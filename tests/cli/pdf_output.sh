#!/usr/bin/env bash
# compose -o NAME.pdf writes one PDF of every page: each page at the paper's size in points, its
# picture one JPEG image of the page's pixels (at the print resolution), and a link on every photograph to its file (or
# relative to the PDF with --relative-links). Read back with poppler's tools.
# usage: pdf_output.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
mkdir -p "$scratch/photos"
for i in 1 2 3 4 5; do
    cp "$data/formats/orientation-$i.jpg" "$scratch/photos/shot $i#.jpg"
done
# 100 x 45 mm at 150 dpi, three columns of one row: two pages.
"$cli" compose --page custom --size 100x45 --dpi 150 --columns 3 --sort name --quiet \
    -o "$scratch/sheets.pdf" "$scratch/photos" >"$scratch/out" || status=1
[ "$(cat "$scratch/out")" = "$scratch/sheets.pdf" ] || { echo "named: $(cat "$scratch/out")" >&2; status=1; }
"$cli" compose --page custom --size 100x45 --dpi 150 --columns 3 --sort name --quiet \
    -o "$scratch/page.png" "$scratch/photos" >/dev/null || status=1
"$cli" compose --page custom --size 100x45 --dpi 150 --columns 3 --sort name --quiet \
    --relative-links -o "$scratch/shared.pdf" "$scratch/photos" >/dev/null || status=1

"$cli" compose --paper a4-landscape --dpi 300 --quiet -o "$scratch/a4.pdf" \
    "$scratch/photos/shot 1#.jpg" >/dev/null || status=1

PYTHONPATH="$(dirname "$0")" python3 - "$scratch" <<'PY' || status=1
import re, subprocess, sys, struct, urllib.parse
from checks import check, finish
scratch = sys.argv[1]

def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    return struct.unpack(">II", header[16:24])

info = subprocess.run(["pdfinfo", f"{scratch}/sheets.pdf"], capture_output=True, text=True).stdout
check("Pages:           2" in info, info)
w, h = png_size(f"{scratch}/page-1.png")
points = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
# The paper's own size: 100 x 45 mm in points.
check(points and abs(float(points[1]) - 100 * 72 / 25.4) < 0.01 and
      abs(float(points[2]) - 45 * 72 / 25.4) < 0.01, f"page size {points and points.group(0)}")
check("Title:           photos" in info, info)

images = subprocess.run(["pdfimages", "-list", f"{scratch}/sheets.pdf"], capture_output=True,
                        text=True).stdout.splitlines()[2:]
check(len(images) == 2, "\n".join(images))
for line in images:
    fields = line.split()
    check(fields[2] == "image" and fields[8] == "jpeg" and (int(fields[3]), int(fields[4])) == (w, h),
          line)

# A4 landscape at 300 dots per inch: the sheet is 3508 x 2480 pixels on 841.89 x 595.28 points.
a4 = subprocess.run(["pdfinfo", f"{scratch}/a4.pdf"], capture_output=True, text=True).stdout
check("Page size:       841.89 x 595.276 pts (A4)" in a4, a4)
a4images = subprocess.run(["pdfimages", "-list", f"{scratch}/a4.pdf"], capture_output=True,
                          text=True).stdout.splitlines()[2:]
check(len(a4images) == 1 and a4images[0].split()[3:5] == ["3508", "2480"], "\n".join(a4images))

def links(name):
    data = open(f"{scratch}/{name}", "rb").read()
    return [urllib.parse.unquote(u.decode()) for u in re.findall(rb"/URI\s*\(([^)]*)\)", data)]

absolute = links("sheets.pdf")
check(sorted(absolute) == sorted(f"file://{scratch}/photos/shot {i}#.jpg" for i in range(1, 6)),
      f"links: {absolute}")
relative = links("shared.pdf")
check(sorted(relative) == sorted(f"photos/shot {i}#.jpg" for i in range(1, 6)), f"relative: {relative}")
finish()
PY
exit $status
