#!/usr/bin/env bash
# compose -o NAME.pdf writes one PDF of every page: each page at the paper's size in points, its
# picture one JPEG image of the page's pixels (at the print resolution), and a link on every
# photograph to its file (or to its path relative to the PDF with --relative-links). The files
# must be valid to qpdf and MuPDF, and their links are read back by two PDF libraries: poppler
# (through its GObject bindings) and MuPDF (through mutool's scripting).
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
mkdir -p "$scratch/sheets"
"$cli" compose --page custom --size 100x45 --dpi 150 --columns 3 --sort name --quiet \
    --relative-links -o "$scratch/sheets/shared.pdf" "$scratch/photos" >/dev/null || status=1
cp "$data/formats/orientation-1.jpg" "$scratch/photos/été.jpg"
"$cli" compose --paper letter --dpi 150 --quiet -o "$scratch/letter.pdf" \
    "$scratch/photos/été.jpg" >/dev/null || status=1
"$cli" compose --paper 4x6in-landscape --dpi 300 --relative-links --quiet \
    -o "$scratch/photos/postcard.pdf" "$scratch/photos/été.jpg" >/dev/null || status=1

# Valid to qpdf (no warning, no repair) and to MuPDF (nothing said on standard error).
for pdf in sheets.pdf sheets/shared.pdf letter.pdf photos/postcard.pdf; do
    checked=$(qpdf --check "$scratch/$pdf" 2>&1)
    if [ $? -ne 0 ] || grep -qi "warning\|damaged\|error:" <<<"$checked"; then
        echo "qpdf --check $pdf: $checked" >&2
        status=1
    fi
    complaints=$(mutool info "$scratch/$pdf" 2>&1 >/dev/null)
    [ -z "$complaints" ] || { echo "mutool info $pdf: $complaints" >&2; status=1; }
done

# The links as each library resolves them: one line a link, "PAGE KIND TARGET".
cat >"$scratch/links.js" <<'JS'
var doc = new Document(scriptArgs[0]);
for (var p = 0; p < doc.countPages(); ++p) {
    var links = doc.loadPage(p).getLinks();
    for (var i = 0; i < links.length; ++i) print(p + " " + links[i].uri);
}
JS
cat >"$scratch/links.py" <<'PY'
import sys, gi
gi.require_version("Poppler", "0.18")
from gi.repository import GLib, Poppler
doc = Poppler.Document.new_from_file(GLib.filename_to_uri(sys.argv[1]), None)
for p in range(doc.get_n_pages()):
    for mapping in doc.get_page(p).get_link_mapping():
        action = mapping.action
        if action.type == Poppler.ActionType.URI:
            print(p, "uri", action.uri.uri)
        elif action.type == Poppler.ActionType.LAUNCH:
            print(p, "file", action.launch.file_name)
        else:
            print(p, "other", action.type)
PY
for pdf in sheets.pdf sheets/shared.pdf photos/postcard.pdf; do
    mutool run "$scratch/links.js" "$scratch/$pdf" >"$scratch/$pdf.mupdf" || status=1
    # Debian's own Python, where the poppler bindings are installed.
    /usr/bin/python3 "$scratch/links.py" "$scratch/$pdf" >"$scratch/$pdf.poppler" || status=1
done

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

# Letter is 8.5 x 11 inches exactly, in points and at 150 dots per inch in pixels.
letter = subprocess.run(["pdfinfo", f"{scratch}/letter.pdf"], capture_output=True, text=True).stdout
check("Page size:       612 x 792 pts (letter)" in letter, letter)
letterImages = subprocess.run(["pdfimages", "-list", f"{scratch}/letter.pdf"], capture_output=True,
                              text=True).stdout.splitlines()[2:]
check(len(letterImages) == 1 and letterImages[0].split()[3:5] == ["1275", "1650"],
      "\n".join(letterImages))

def read_links(name, library):
    with open(f"{scratch}/{name}.{library}", encoding="utf-8") as f:
        return sorted(line.rstrip("\n") for line in f if line.strip())

def pages(links):
    return sorted({line.split(" ", 1)[0] for line in links})

# Absolute links: file: addresses, the same to both libraries.
expected = sorted(f"file://{urllib.parse.quote(scratch)}/photos/shot%20{i}%23.jpg" for i in range(1, 6))
for library in ("poppler", "mupdf"):
    found = read_links("sheets.pdf", library)
    targets = sorted(line.split(" ")[-1] for line in found)
    check(targets == expected, f"{library} absolute: {found}")
    check(pages(found) == ["0", "1"], f"{library} absolute pages: {found}")

# Relative links: files by their path from the PDF's folder. Poppler gives the path, which
# viewers resolve against the document's folder; MuPDF gives it as file://PATH, which its viewer
# resolves the same way (an address with a host would be file:///...).
relative = sorted(f"../photos/shot {i}#.jpg" for i in range(1, 6))
poppler = read_links("sheets/shared.pdf", "poppler")
check(sorted(line.split(" ", 2)[2] for line in poppler) == relative and
      all(line.split(" ")[1] == "file" for line in poppler), f"poppler relative: {poppler}")
mupdf = read_links("sheets/shared.pdf", "mupdf")
check(sorted(line.split(" ", 1)[1] for line in mupdf) == sorted("file://" + r for r in relative),
      f"mupdf relative: {mupdf}")
# A photograph beside the PDF, its name outside ASCII.
check(read_links("photos/postcard.pdf", "poppler") == ["0 file été.jpg"],
      read_links("photos/postcard.pdf", "poppler"))
check(read_links("photos/postcard.pdf", "mupdf") == ["0 file://été.jpg"],
      read_links("photos/postcard.pdf", "mupdf"))
finish()
PY
exit $status
