#!/usr/bin/python3
"""Makes the JPEG photographs cut short that the run's tests place: one cut inside its picture
data, which is placed as far as it goes and named damaged, and one cut before its picture data,
which cannot be read at all. Both are cut from tests/data/formats/fixture.jpg. Run from the
repository root; the results are committed, so tests never run this script.
"""
import os

SOURCE = os.path.join("tests", "data", "formats", "fixture.jpg")
OUT = os.path.join("tests", "data", "corrupt")


def main():
    with open(SOURCE, "rb") as f:
        whole = f.read()
    scan = whole.rfind(b"\xff\xda")  # the start-of-scan marker
    cuts = {
        "jpeg_cut_in_scan.jpg": whole[: scan + (len(whole) - scan) // 2],
        "jpeg_cut_before_scan.jpg": whole[:scan],
    }
    for name, data in cuts.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
