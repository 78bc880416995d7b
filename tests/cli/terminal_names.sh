#!/usr/bin/env bash
# Names cannot drive the terminal: a name holding escape sequences, controls or bytes that are
# no UTF-8 reaches standard error and standard output written out (\e, \n, \x7f, \u009b, \xff),
# in every kind of message that names a file: a path that is not there, a photograph that
# fails to load (compose and convert), a damaged sidecar, the folder made for the pages and the
# pages' names. Names with blanks, accents and emoji are printed as they are.
# usage: terminal_names.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
PYTHONPATH="$(dirname "$0")" python3 - "$cli" "$data" "$scratch" <<'PY' || status=1
import os, shutil, subprocess, sys
from checks import check, finish
cli, data, scratch = (os.fsencode(a) for a in sys.argv[1:])

# name (bytes) | how the messages show it
names = [
    (b"\x1b]0;owned\x07title", r"\e]0;owned\atitle"),
    (b"clear\x1b[2J\x1b[H", r"clear\e[2J\e[H"),
    (b"bell\x07", r"bell\a"),
    (b"two\nlines", r"two\nlines"),
    (b"back\rover", r"back\rover"),
    (b"tab\there", r"tab\there"),
    (b"del\x7f", r"del\x7f"),
    (b"c1 csi\xc2\x9b" b"2J", r"c1 csi\u009b2J"),
    (b"latin1 \xe9t\xe9", r"latin1 \xe9t\xe9"),
    (b"overlong\xc0\xaf", r"overlong\xc0\xaf"),
    ("été Ünïcødé".encode(), "été Ünïcødé"),
    ("📷 sunset 🌅".encode(), "📷 sunset 🌅"),
    (b"it's \"quoted\" & <b>", "it's \"quoted\" & <b>"),
]

def clean(stream, where):
    """Nothing a terminal acts on: valid UTF-8 without controls but line ends, DEL or C1."""
    try:
        text = stream.decode("utf-8")
    except UnicodeDecodeError as e:
        check(False, f"{where}: not UTF-8 ({e}): {stream!r}")
        return ""
    bad = [c for c in text if (ord(c) < 0x20 and c != "\n") or 0x7F <= ord(c) <= 0x9F]
    check(not bad, f"{where}: raw controls {bad!r} in {stream!r}")
    return text

def run(*args):
    result = subprocess.run([cli, *args], capture_output=True,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    return result.returncode, result.stdout, result.stderr

photo = os.path.join(data, b"formats", b"fixture.jpg")
for i, (name, shown) in enumerate(names):
    folder = os.path.join(scratch, b"%d" % i)
    photos = os.path.join(folder, b"photos")
    os.makedirs(photos)
    shutil.copy(photo, os.path.join(photos, name + b" good.jpg"))
    with open(os.path.join(photos, name + b".jpg"), "wb") as f:
        f.write(b"not a photograph")
    with open(os.path.join(photos, name + b" good.jpg.xmp"), "wb") as f:
        f.write(b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF')
    base = folder.decode()
    out = base + "/" + shown
    code, stdout, stderr = run(b"compose", b"--min-rating", b"0", b"--quiet", b"--sort", b"name",
                               b"-o", os.path.join(folder, name + b" sheets", b"sheet.jpg"),
                               photos, os.path.join(folder, name + b" missing.jpg"))
    where = f"compose over {name!r}"
    check(code == 3, f"{where}: exit {code}")
    err = clean(stderr, where + ", standard error")
    for line in (f"quorlen-cli: {out} missing.jpg: No such file or directory",
                 f'quorlen-cli: created the folder "{out} sheets"',
                 f"quorlen-cli: {base}/photos/{shown} good.jpg.xmp: ",
                 f" {base}/photos/{shown}.jpg failed to load: "):
        check(line in err, f"{where}: no {line!r} in:\n{err}")
    check(clean(stdout, where + ", standard output") == f"{out} sheets/sheet-1.jpg\n",
          f"{where}: the page named {stdout!r}")

    code, stdout, stderr = run(b"convert", os.path.join(photos, name + b".jpg"),
                               os.path.join(folder, b"c.png"))
    err = clean(stderr, f"convert {name!r}")
    check(code == 1 and err.startswith(f"quorlen-cli: {base}/photos/{shown}.jpg\n"),
          f"convert {name!r}: exit {code}, {err!r}")
finish()
PY
exit $status
