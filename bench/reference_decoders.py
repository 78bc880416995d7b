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
differently); a file both refuse is refused rightly. Needs Debian's python3-pil, python3-numpy,
libavif-bin, libheif-examples, libjxl-tools and webp.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

TOLERANCE = 2.0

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
        rgba = np.asarray(image.convert("RGBA")).astype(np.float64)
    alpha = rgba[..., 3:4] / 255.0
    return rgba[..., :3] * alpha + 128.0 * (1.0 - alpha)


def compare(cli, source, work):
    ours = os.path.join(work, "ours.png")
    reference = os.path.join(work, "reference.png")
    for stale in (ours, reference):
        if os.path.exists(stale):
            os.remove(stale)
    extension = os.path.splitext(source)[1].lower()
    ours_ok = run([cli, "convert", source, ours]) and os.path.exists(ours)
    # heif-convert names its output after the input's first image; take the file it wrote.
    reference_ok = run(REFERENCES[extension](source, reference))
    if not os.path.exists(reference):
        written = [f for f in os.listdir(work) if f.startswith("reference") and f.endswith(".png")]
        reference_ok = reference_ok and bool(written)
        if written:
            os.replace(os.path.join(work, sorted(written)[0]), reference)
    for extra in os.listdir(work):
        if extra.startswith("reference-") or extra.startswith("reference_"):
            os.remove(os.path.join(work, extra))
    if not ours_ok and not reference_ok:
        return "refused rightly", ""
    if not ours_ok:
        return "refused wrongly", ""
    if not reference_ok:
        return "read, reference refuses", ""
    a, b = pixels(ours), pixels(reference)
    if a.shape != b.shape:
        return "wrong", f"{a.shape[1]} x {a.shape[0]} where the reference has {b.shape[1]} x {b.shape[0]}"
    difference = float(np.abs(a - b).mean())
    return ("right" if difference <= TOLERANCE else "wrong"), f"{difference:.2f} levels"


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
