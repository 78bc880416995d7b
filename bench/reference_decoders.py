#!/usr/bin/python3
"""Reads every photograph of public test collections with quorlen-cli and with the format's
reference decoder from Debian, and prints how many come out the same.

usage: reference_decoders.py QUORLEN_CLI FOLDER [FOLDER...]

Each FOLDER is a collection: the format makers' conformance files, cloned beside the bench
(github.com/AOMediaCodec/av1-avif testFiles, github.com/link-u/avif-sample-images,
github.com/nokiatech/heif_conformance, github.com/libjxl/conformance testcases);
every .avif, .heic/.heif, .jxl and .webp file under it is converted to PNG by both and
compared after compositing each over mid-grey, by the mean absolute difference per channel.
A file is right within TOLERANCE levels (lossy decoders round and upsample chroma a little
differently); a file both refuse is refused rightly. Where the reference decoder refuses a file, or
reads it differently, and the collection keeps the picture the file was encoded from, that
picture decides, within SOURCE_TOLERANCE (lossy encoding), compared with its luma for a grey
encoding. Needs Debian's python3-pil, python3-numpy,
libavif-bin, libheif-examples, libjxl-tools and webp.
"""
import io
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageCms

TOLERANCE = 2.0
SOURCE_TOLERANCE = 4.0

REFERENCES = {
    ".avif": lambda src, out: ["avifdec", "-d", "8", src, out],
    ".heic": lambda src, out: ["heif-convert", src, out],
    ".heif": lambda src, out: ["heif-convert", src, out],
    ".jxl": lambda src, out: ["djxl", src, out, "--bits_per_sample=8"],
    ".webp": lambda src, out: ["dwebp", src, "-o", out],
}


def run(command):
    try:
        return subprocess.run(command, capture_output=True, timeout=120).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def pixels(path):
    with Image.open(path) as image:
        rgba_image = image.convert("RGBA")
        # A reference decoder may write the picture in its own colour space with the profile
        # beside it (djxl, heif-convert); we write sRGB, so the profile is applied first, to the
        # picture in its own mode (a grey profile takes grey pixels), its alpha kept aside.
        icc = image.info.get("icc_profile")
        if icc:
            base = image.convert("L" if image.mode in ("L", "LA", "I;16", "I") else "RGB")
            try:
                managed = ImageCms.profileToProfile(
                    base, ImageCms.ImageCmsProfile(io.BytesIO(icc)),
                    ImageCms.createProfile("sRGB"), renderingIntent=0, outputMode="RGB")
                managed.putalpha(rgba_image.getchannel("A"))
                rgba_image = managed
            except ImageCms.PyCMSError:
                pass
        rgba = np.asarray(rgba_image).astype(np.float64)
    alpha = rgba[..., 3:4] / 255.0
    return rgba[..., :3] * alpha + 128.0 * (1.0 - alpha)


def source_pictures(source):
    """The pictures a sample may show, where its collection keeps them beside it: the picture it
    was encoded from (fox.png for fox.profile0.10bpc.yuv420.odd-width.avif and its .odd-width
    variant) and, for a file that stores it turned or mirrored and marks it to be shown the
    other way, the original (kimono.png for kimono.rotate90.avif); and a JPEG XL conformance
    case's ref.png."""
    folder, name = os.path.split(source)
    stem = os.path.splitext(name)[0]
    candidates = []
    if ".profile" in stem:
        base, rest = stem.split(".profile", 1)
        odd = "".join("." + part for part in rest.split(".") if part.startswith("odd-"))
        candidates += [base + odd, base]
    else:
        candidates += [stem, re.sub(r"-(\d+bpc|lossy)$", "", stem), stem.split(".")[0]]
    if stem == "input":
        candidates.append("ref")  # the JPEG XL conformance cases keep ref.png beside input.jxl
    found = []
    for candidate in candidates:
        path = os.path.join(folder, candidate + ".png")
        if os.path.exists(path) and path not in found:
            found.append(path)
    return found


def from_sources(ours, originals, grey):
    """The smallest difference from any of the pictures a sample may show."""
    best, detail = None, "no source picture of its size"
    for original in originals:
        value, text = difference(ours, original, grey)
        if value is not None and (best is None or value < best):
            best, detail = value, text
    return best, detail


def difference(ours, theirs, grey=False):
    a, b = pixels(ours), pixels(theirs)
    if a.shape != b.shape:
        return None, f"{a.shape[1]} x {a.shape[0]} where the reference has {b.shape[1]} x {b.shape[0]}"
    if grey:  # a grey encoding of a colour source: compare with the source's luma
        b = np.repeat((b @ np.array([0.2126, 0.7152, 0.0722]))[..., None], 3, axis=2)
    value = float(np.abs(a - b).mean())
    return value, f"{value:.2f} levels"


def primary_index(source):
    """The place, from 1, of a HEIF file's primary image among its top-level images."""
    listing = subprocess.run(["heif-info", source], capture_output=True, text=True,
                             errors="replace").stdout
    images = [line for line in listing.splitlines() if line.startswith("image:")]
    for index, line in enumerate(images, 1):
        if "primary" in line:
            return index
    return 1


def compare(cli, source, work):
    ours = os.path.join(work, "ours.png")
    reference = os.path.join(work, "reference.png")
    for stale in (ours, reference):
        if os.path.exists(stale):
            os.remove(stale)
    extension = os.path.splitext(source)[1].lower()
    ours_ok = run([cli, "convert", source, ours]) and os.path.exists(ours)
    reference_ok = run(REFERENCES[extension](source, reference))
    if not os.path.exists(reference):
        # heif-convert writes every top-level image of a file with several as reference-N.png,
        # and may fail on some of them: the primary one is the picture.
        written = os.path.join(work, "reference-%d.png" % primary_index(source))
        reference_ok = os.path.exists(written)
        if reference_ok:
            os.replace(written, reference)
    for extra in os.listdir(work):
        if extra.startswith("reference-") or extra.startswith("reference_"):
            os.remove(os.path.join(work, extra))
    originals = source_pictures(source)
    grey = "monochrome" in source
    if not reference_ok and ours_ok and originals:
        # The reference decoder refuses a file its collection keeps the source of: the source
        # decides, allowing for the lossy encoding.
        value, detail = from_sources(ours, originals, grey)
        if value is not None and value <= SOURCE_TOLERANCE:
            return "right", ""
        return "wrong", detail + " from the source picture"
    if not ours_ok and not reference_ok:
        return "refused rightly", ""
    if not ours_ok:
        return "refused wrongly", ""
    if not reference_ok:
        return "read, reference refuses", ""
    value, detail = difference(ours, reference)
    if value is not None and value <= TOLERANCE:
        return "right", ""
    if originals:
        # Where the two differ, the picture the file was made from decides: older reference
        # decoders ignore transformations and leave grey in limited range.
        ours_off, source_detail = from_sources(ours, originals, grey)
        if ours_off is not None and ours_off <= SOURCE_TOLERANCE:
            return "right", ""
        detail += "; " + source_detail + " from the source picture"
    return "wrong", detail


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    cli = sys.argv[1]
    kinds = ["right", "wrong", "refused wrongly", "refused rightly", "read, reference refuses"]
    print("| collection | files | " + " | ".join(kinds) + " |")
    print("| --- | --- |" + " --- |" * len(kinds))
    notes = []
    with tempfile.TemporaryDirectory() as work:
        for folder in sys.argv[2:]:
            counts = dict.fromkeys(kinds, 0)
            files = sorted(os.path.join(root, name) for root, _, names in os.walk(folder)
                           for name in names if os.path.splitext(name)[1].lower() in REFERENCES)
            for source in files:
                kind, detail = compare(cli, source, work)
                counts[kind] += 1
                if kind in ("wrong", "refused wrongly", "read, reference refuses"):
                    notes.append(f"{kind}: {os.path.relpath(source, folder)} {detail}".rstrip())
            print(f"| {os.path.basename(os.path.normpath(folder))} | {len(files)} | " +
                  " | ".join(str(counts[k]) for k in kinds) + " |")
    for note in notes:
        print(note)


if __name__ == "__main__":
    main()
