#!/usr/bin/python3
"""Makes the picture fixtures under tests/data/formats.

Every fixture shows the same 32 x 20 pattern: the left half red (200, 30, 40), the right half
blue (20, 60, 220) above row 10 and green (30, 180, 60) from row 10 down. Formats that Debian's
tools write come from GraphicsMagick, Pillow, netpbm, libtiff and OpenJPEG; the others are
written here from their published layouts. Run from the repository root with Debian's python3;
the results are committed, so tests never need these tools.
"""
import io
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

OUT = os.path.join("tests", "data", "formats")
# Files cut from public collections are kept beside the checkout, never committed.
PUBLIC = os.path.join("..", "shared", "fixtures", "public")
W, H = 32, 20
RED, BLUE, GREEN = (200, 30, 40), (20, 60, 220), (30, 180, 60)


def colour(x, y):
    if x < W // 2:
        return RED
    return BLUE if y < H // 2 else GREEN


def pattern(mode="RGB"):
    from PIL import Image  # only the fixtures need it, not the benchmarks that use dng()

    image = Image.new("RGB", (W, H))
    image.putdata([colour(x, y) for y in range(H) for x in range(W)])
    return image.convert(mode) if mode != "RGB" else image


def textured_picture():
    """A picture of 600 x 300 with smooth colour and some detail, the same every time."""
    from PIL import Image

    w, h = 600, 300
    image = Image.new("RGB", (w, h))
    image.putdata([(x * 255 // w, y * 255 // h,
                    128 + int(100 * math.sin(x / 9.0) * math.cos(y / 7.0)))
                   for y in range(h) for x in range(w)])
    return image


def out(name):
    return os.path.join(OUT, name)


def public_out(name):
    os.makedirs(PUBLIC, exist_ok=True)
    return os.path.join(PUBLIC, name)


def run(*command):
    subprocess.run(command, check=True)


def copy(source, *names):
    for name in names:
        shutil.copyfile(out(source), out(name))


def with_tools(scratch):
    base = os.path.join(scratch, "base.ppm")
    pattern().save(base)
    gm = lambda *args: run("gm", "convert", *args)
    gm(base, "-quality", "90", out("fixture.jpg"))
    copy("fixture.jpg", "fixture.jpeg", "fixture.jpe", "fixture.jfif")
    # Inverted CMYK with an Adobe marker, as Photoshop writes it.
    pattern("CMYK").save(out("cmyk.jpg"), quality=95)
    gm(base, "-colorspace", "GRAY", "-quality", "90", out("grey.jpg"))
    Image.new("RGB", (1001, 751), (90, 120, 150)).save(out("big_1001x751.jpg"), quality=50)
    gm(base, out("fixture.png"))
    gm(base, out("fixture.gif"))
    gm(base, "BMP3:" + out("fixture.bmp"))
    copy("fixture.bmp", "fixture.dib")
    gm(base, "-colors", "16", "-compress", "RLE", "BMP3:" + out("fixture.rle"))
    pattern().save(out("fixture.ico"), sizes=[(W, H)])
    gm(base, "-compress", "RLE", out("fixture.tga"))
    copy("fixture.tga", "fixture.win", "fixture.vst", "fixture.vda", "fixture.icb")
    gm(base, "-compress", "LZW", out("fixture.tif"))
    gm(base, out("fixture.tiff"))
    bilevel = os.path.join(scratch, "bilevel.tif")
    gm(base, "-colorspace", "GRAY", "-threshold", "50%", "-compress", "None", bilevel)
    run("tiffcp", "-c", "g3", bilevel, out("fixture.fax"))
    gm(base, out("fixture.pcx"))
    copy("fixture.pcx", "fixture.pcc", "fixture.scr")
    gm(base, "SGI:" + out("fixture.sgi"))
    copy("fixture.sgi", "fixture.rgb")
    gm(base, "-matte", "SGI:" + out("fixture.rgba"))
    gm(base, "-colorspace", "GRAY", "SGI:" + out("fixture.bw"))
    gm(base, out("fixture.ppm"))
    gm(base, "-colorspace", "GRAY", out("fixture.pgm"))
    gm(base, "-colorspace", "GRAY", "-threshold", "50%", out("fixture.pbm"))
    gm(base, "PCD:" + out("fixture.pcd"))
    # Photo CD images always hold the 768 x 512 base image: kept compressed.
    run("gzip", "-9", "-n", "-f", out("fixture.pcd"))
    run("opj_compress", "-i", base, "-o", out("fixture.jp2"), "-n", "3")
    run("opj_compress", "-i", base, "-o", out("fixture.j2k"), "-n", "3")
    copy("fixture.j2k", "fixture.jpc")
    photographs(scratch, base)
    maker_note_photograph(scratch, base)

    # Transparency: an alpha channel, a transparent palette entry.
    rgba = pattern("RGBA")
    rgba.putpixel((0, H - 1), (0, 0, 0, 0))
    rgba.putpixel((1, H - 1), (255, 0, 0, 128))
    rgba.save(out("alpha.png"))
    indexed = pattern().quantize(colors=4)
    transparent = indexed.getpixel((W - 1, 0))
    indexed.save(out("transparent.gif"), transparency=transparent)
    indexed.save(out("trns.png"), transparency=transparent)


def rle_bytes(data):
    """Runs of equal bytes as (count, value) pairs with literal stretches in between."""
    i, chunks = 0, []
    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i] and j - i < 127:
            j += 1
        chunks.append((data[i:j], j - i >= 3))
        i = j
    return chunks


def packbits(row):
    packed = bytearray()
    for chunk, is_run in rle_bytes(row):
        if is_run:
            packed += bytes([(257 - len(chunk)) & 0xFF, chunk[0]])
        else:
            packed += bytes([len(chunk) - 1]) + chunk
    return bytes(packed)


def psd(mode, channels, compression):
    image = pattern()
    if mode == 1:
        planes = [bytes(image.convert("L").tobytes())]
    elif mode == 2:
        p = image.quantize(colors=4)
        planes = [bytes(p.tobytes())]
    elif mode == 4:
        # Stored with 255 meaning no ink.
        pixels = list(image.getdata())
        k = [max(px) for px in pixels]
        planes = [bytes(0 if kk == 0 else round(c * 255 / kk) for c, kk in zip(col, k))
                  for col in zip(*pixels)] + [bytes(k)]
    else:
        planes = [bytes(image.getchannel(c).tobytes()) for c in "RGB"]
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, channels, H, W, 8, mode)
    colour_data = b""
    if mode == 2:
        palette = p.getpalette()[:768] + [0] * (768 - len(p.getpalette()[:768]))
        colour_data = bytes(palette[0::3] + palette[1::3] + palette[2::3])
    body = struct.pack(">I", len(colour_data)) + colour_data
    body += struct.pack(">I", 0) + struct.pack(">I", 0)
    body += struct.pack(">H", compression)
    if compression == 0:
        body += b"".join(planes)
    else:
        rows = [packbits(plane[y * W:(y + 1) * W]) for plane in planes for y in range(H)]
        body += b"".join(struct.pack(">H", len(r)) for r in rows) + b"".join(rows)
    return header + body


def cel():
    p = pattern().quantize(colors=4)
    palette = p.getpalette()[:768]
    palette += [0] * (768 - len(palette))
    header = struct.pack("<HHHHHBBI16x", 0x9119, W, H, 0, 0, 8, 0, W * H)
    return header + bytes(v >> 2 for v in palette) + p.tobytes()


def psp(compression):
    def block(block_id, data):
        return b"~BK\0" + struct.pack("<HI", block_id, len(data)) + data

    attributes = struct.pack("<iidBHHHIBIiHI", W, H, 72.0, 1, compression, 24, 1, 1 << 24, 0,
                             W * H * 3, 0, 1, 1)
    attributes = struct.pack("<I", 4 + len(attributes)) + attributes
    name = b"Background"
    info = struct.pack("<H", len(name)) + name + struct.pack("<B", 0)
    info += struct.pack("<4i", 0, 0, W, H) + struct.pack("<4i", 0, 0, W, H)
    info += bytes([255, 0, 1, 0, 0]) + struct.pack("<8i", 0, 0, 0, 0, 0, 0, 0, 0) + bytes(3)
    info = struct.pack("<I", 4 + len(info)) + info
    bitmap_info = struct.pack("<IHH", 8, 1, 3)
    channels = b""
    image = pattern()
    for channel_type, name_ in ((1, "R"), (2, "G"), (3, "B")):
        plane = image.getchannel(name_).tobytes()
        if compression == 0:
            row = (W + 3) // 4 * 4
            data = b"".join(plane[y * W:(y + 1) * W].ljust(row, b"\0") for y in range(H))
            packed = data
        elif compression == 1:
            data = plane
            packed = bytearray()
            for chunk, is_run in rle_bytes(plane):
                if is_run:
                    packed += bytes([128 + len(chunk), chunk[0]])
                else:
                    packed += bytes([len(chunk)]) + chunk
            packed = bytes(packed)
        else:
            data = plane
            packed = zlib.compress(plane)
        chunk = struct.pack("<IIIHH", 16, len(packed), len(data), 0, channel_type)
        channels += block(5, chunk + packed)
    layer = block(4, info + bitmap_info + channels)
    signature = b"Paint Shop Pro Image File\n\x1a".ljust(32, b"\0")
    return signature + struct.pack("<HH", 5, 0) + block(0, attributes) + block(3, layer)


def dib(image):
    """A bottom-up 24-bit BITMAPINFOHEADER and its rows."""
    w, h = image.size
    stride = (w * 3 + 3) // 4 * 4
    rows = b""
    for y in reversed(range(h)):
        row = b"".join(bytes((b, g, r)) for r, g, b in
                       (image.getpixel((x, y)) for x in range(w)))
        rows += row.ljust(stride, b"\0")
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 3780, 3780, 0, 0)
    return info, rows


def emf():
    records = []

    def record(kind, payload):
        records.append(struct.pack("<II", kind, 8 + len(payload)) + payload)

    info, bits = dib(pattern())
    # The picture at 32 x 20 device units, then a white rectangle over its top-left corner.
    off_info = 80
    payload = struct.pack("<4i", 0, 0, W - 1, H - 1)
    payload += struct.pack("<6i", 0, 0, 0, 0, W, H)
    payload += struct.pack("<4I", off_info, len(info), off_info + len(info), len(bits))
    payload += struct.pack("<II", 0, 0x00CC0020) + struct.pack("<2i", W, H)
    record(81, payload + info + bits)
    record(39, struct.pack("<IIII", 1, 0, 0x00FFFFFF, 0))  # solid white brush
    record(37, struct.pack("<I", 1))
    record(37, struct.pack("<I", 0x80000008))  # no pen
    record(43, struct.pack("<4i", 0, 0, 4, 4))
    record(14, struct.pack("<III", 0, 16, 20))
    body = b"".join(records)
    # A 96 dpi reference device: 1920 x 1080 pixels over 508 x 285.75 mm.
    frame = (0, 0, round(W * 2540 / 96), round(H * 2540 / 96))
    header = struct.pack("<4i4i", 0, 0, W - 1, H - 1, *frame)
    header += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, 0, len(records) + 1, 2, 0, 0, 0, 0)
    header += struct.pack("<2i2i", 1920, 1080, 508, 286)
    header = struct.pack("<II", 1, 8 + len(header)) + header
    total = len(header) + len(body)
    header = header[:48] + struct.pack("<I", total) + header[52:]
    return header + body


def wmf():
    def record(function, *words):
        return struct.pack("<IH", 3 + len(words), function) + struct.pack(
            "<%dh" % len(words), *words)

    body = record(0x020B, 0, 0)  # SetWindowOrg
    body += record(0x020C, H, W)  # SetWindowExt
    body += record(0x02FC, 0, 0x00FF, 0x0000, 0)  # CreateBrushIndirect: solid red
    body += record(0x012D, 0)  # SelectObject
    body += record(0x041B, H, W, 0, 0)  # Rectangle
    body += struct.pack("<IH", 3, 0)  # end
    words = (len(body) + 18) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, words, 1, 7, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, W, H, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable[:20]):
        checksum ^= word
    return placeable[:20] + struct.pack("<H", checksum) + header + body


def eps(scratch):
    tiff = os.path.join(scratch, "preview.tif")
    pattern().save(tiff)
    preview = open(tiff, "rb").read()
    postscript = b"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 32 20\nshowpage\n"
    header_size = 30
    header = struct.pack("<IIIIIIIH", 0xC6D3D0C5, header_size, len(postscript), 0, 0,
                         header_size + len(postscript), len(preview), 0xFFFF)
    return header + postscript + preview


def rla():
    """Wavefront RLA: a 740-byte header, a table of row offsets (bottom row first) and
    run-length rows, one run-length block a channel."""
    def encode(data):
        packed = bytearray()
        for chunk, is_run in rle_bytes(data):
            if is_run:
                packed += bytes([len(chunk) - 1, chunk[0]])
            else:
                packed += bytes([(256 - len(chunk)) & 0xFF]) + chunk
        return bytes(packed)

    header = struct.pack(">8h", 0, W - 1, 0, H - 1, 0, W - 1, 0, H - 1)
    header += struct.pack(">6h", 1, 0, 3, 0, 0, -2)
    header = header.ljust(740, b"\0")
    header = header[:580] + b"rgb" + header[583:]  # colour channels
    header = header[:658] + struct.pack(">h", 8) + header[660:]  # bits a channel
    image = pattern()
    rows = []
    for y in reversed(range(H)):
        row = b""
        for channel in "RGB":
            data = bytes(image.getchannel(channel).crop((0, y, W, y + 1)).tobytes())
            packed = encode(data)
            row += struct.pack(">H", len(packed)) + packed
        rows.append(row)
    offsets, position = [], 740 + 4 * H
    for row in rows:
        offsets.append(position)
        position += len(row)
    return header + struct.pack(">%di" % H, *offsets) + b"".join(rows)


def cut():
    """Dr. Halo CUT: width, height, a reserved word, then run-length rows of palette indices."""
    grey = pattern("L")
    body = struct.pack("<HHH", W, H, 0)
    for y in range(H):
        row = bytes(grey.crop((0, y, W, y + 1)).tobytes())
        packed = bytearray()
        for chunk, is_run in rle_bytes(row):
            if is_run:
                packed += bytes([0x80 | len(chunk), chunk[0]])
            else:
                packed += bytes([len(chunk)]) + chunk
        packed += b"\0"
        body += struct.pack("<H", len(packed)) + packed
    return body


def bmp_file(bits, compression, masks, pixel_bytes):
    """A bottom-up BMP with a BITMAPINFOHEADER, optional bit masks and rows padded to 4 bytes."""
    stride = (W * bits + 31) // 32 * 4
    rows = b""
    for y in range(H - 1, -1, -1):
        row = b"".join(pixel_bytes(x, y) for x in range(W))
        rows += row + b"\0" * (stride - len(row))
    extra = struct.pack("<3I", *masks) if masks else b""
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, bits, compression, len(rows), 2835, 2835, 0, 0)
    offset = 14 + len(info) + len(extra)
    return struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset) + info + extra + rows


def pixel16(x, y, shifts, tops):
    """The pattern in a 16-bit pixel; the top-left pixel is white to show full intensity."""
    c = (255, 255, 255) if (x, y) == (0, 0) else colour(x, y)
    v = 0
    for value, shift, top in zip(c, shifts, tops):
        v |= round(value * top / 255) << shift
    return struct.pack("<H", v)


def bmp16_555():
    return bmp_file(16, 0, None, lambda x, y: pixel16(x, y, (10, 5, 0), (31, 31, 31)))


def bmp16_565():
    masks = (0xF800, 0x07E0, 0x001F)
    return bmp_file(16, 3, masks, lambda x, y: pixel16(x, y, (11, 5, 0), (31, 63, 31)))


def bmp32_padding():
    """32-bit BI_RGB: the fourth byte is padding, zero as most programs write it."""
    return bmp_file(32, 0, None, lambda x, y: bytes(reversed(colour(x, y))) + b"\0")


def tga32_padding():
    """Uncompressed 32-bit Targa whose descriptor declares no alpha bits (rows top-down)."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, W, H, 32, 0x20)
    return header + b"".join(bytes(reversed(colour(x, y))) + b"\0"
                             for y in range(H) for x in range(W))


def png_rgba_opaque():
    """An RGBA PNG whose alpha is 255 everywhere."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + b"".join(bytes(colour(x, y)) + b"\xff" for x in range(W))
                   for y in range(H))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dng(preview_jpeg, preview_size=(W, H), raw_size=None):
    """A DNG: IFD 0 holds the JPEG preview, its sub-IFD a raw image with an RGGB colour filter.
    By default the preview is the 32 x 20 pattern and the raw image 64 x 40 with the pattern in
    its 2 x 2 cells; with `raw_size` the raw image is that large and black (for benchmarks)."""
    pw, ph = preview_size
    if raw_size:
        rw, rh = raw_size
        raw = bytes(2 * rw * rh)
    else:
        rw, rh = 2 * W, 2 * H
        raw = bytearray()
        for y in range(rh):
            for x in range(rw):
                r, g, b = colour(x // 2, y // 2)
                site = (y % 2) * 2 + (x % 2)  # 0 R, 1 and 2 G, 3 B
                value = (r, g, g, b)[site]
                raw += struct.pack("<H", value * 257)

    SHORT, LONG, RATIONAL, SRATIONAL, BYTE, ASCII = 3, 4, 5, 10, 1, 2
    sizes = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, SRATIONAL: 8}
    formats = {BYTE: "B", ASCII: "B", SHORT: "H", LONG: "I", RATIONAL: "I", SRATIONAL: "i"}

    def ifd(entries, start, extra_at):
        """Bytes of an IFD at `start` whose out-of-line values go from `extra_at` on."""
        entries = sorted(entries)
        body = struct.pack("<H", len(entries))
        extra = b""
        for tag, kind, values in entries:
            data = struct.pack("<%d%s" % (len(values), formats[kind]), *values)
            count = len(values) // 2 if kind in (RATIONAL, SRATIONAL) else len(values)
            if len(data) <= 4:
                body += struct.pack("<HHI", tag, kind, count) + data.ljust(4, b"\0")
            else:
                body += struct.pack("<HHII", tag, kind, count, extra_at + len(extra))
                extra += data + (b"\0" if len(data) % 2 else b"")
        return body + struct.pack("<I", 0), extra

    # Layout: header, IFD 0 and its values, sub-IFD and its values, preview, raw data.
    ifd0_at = 8
    ifd0_size = 2 + 12 * 16 + 4
    sub_size = 2 + 12 * 14 + 4
    ifd0_extra_at = ifd0_at + ifd0_size
    model = list(b"Quorlen Test\0")
    make = list(b"Quorlen\0")
    ifd0_extra_len = 6 + 14 + 8 + 4  # BitsPerSample, model, make (rounded), spare
    sub_at = ifd0_extra_at + 64
    sub_extra_at = sub_at + sub_size
    preview_at = sub_extra_at + 256
    raw_at = preview_at + len(preview_jpeg) + (len(preview_jpeg) % 2)
    ifd0_entries = [
        (254, LONG, [1]), (256, LONG, [pw]), (257, LONG, [ph]), (258, SHORT, [8, 8, 8]),
        (259, SHORT, [7]), (262, SHORT, [6]), (271, ASCII, make), (272, ASCII, model[:5] + [0]),
        (273, LONG, [preview_at]), (277, SHORT, [3]), (278, LONG, [ph]),
        (279, LONG, [len(preview_jpeg)]), (330, LONG, [sub_at]),
        (50706, BYTE, [1, 4, 0, 0]), (50708, ASCII, model), (274, SHORT, [1]),
    ]
    sub_entries = [
        (254, LONG, [0]), (256, LONG, [rw]), (257, LONG, [rh]), (258, SHORT, [16]),
        (259, SHORT, [1]), (262, SHORT, [32803]), (273, LONG, [raw_at]), (277, SHORT, [1]),
        (278, LONG, [rh]), (279, LONG, [len(raw)]), (33421, SHORT, [2, 2]),
        (33422, BYTE, [0, 1, 1, 2]), (50717, LONG, [65535]),
        # XYZ to camera: the camera sees linear sRGB.
        (50721, SRATIONAL, [32406, 10000, -15372, 10000, -4986, 10000,
                            -9689, 10000, 18758, 10000, 415, 10000,
                            557, 10000, -2040, 10000, 10570, 10000]),
    ]
    ifd0, ifd0_extra = ifd(ifd0_entries, ifd0_at, ifd0_extra_at)
    sub, sub_extra = ifd(sub_entries, sub_at, sub_extra_at)
    assert len(ifd0) == ifd0_size and len(sub) == sub_size
    assert len(ifd0_extra) <= 64 and len(sub_extra) <= 256
    out = bytearray(b"II*\0" + struct.pack("<I", ifd0_at))
    out += ifd0 + ifd0_extra.ljust(64, b"\0")
    out += sub + sub_extra.ljust(256, b"\0")
    out += preview_jpeg + (b"\0" if len(preview_jpeg) % 2 else b"")
    out += raw
    return bytes(out)


def photographs(scratch, base):
    """Photographs of today's formats, made with Debian's encoders from the pattern, and the
    pattern stored as each EXIF orientation asks (turned or mirrored the other way)."""
    def gm(*args):
        run("gm", "convert", *args)

    png = os.path.join(scratch, "base.png")  # what every encoder reads
    gm(base, png)
    base = png
    run("heif-enc", "-q", "90", base, "-o", out("fixture.heic"))
    copy("fixture.heic", "fixture.heif", "fixture.hif")
    run("avifenc", "--min", "10", "--max", "20", base, out("fixture.avif"))
    run("cwebp", "-quiet", "-q", "90", base, "-o", out("fixture.webp"))
    run("cjxl", "--quiet", base, out("fixture.jxl"), "-d", "0")
    # A thumbnail of 16 x 10 beside the picture, as HEIC files from phones have.
    run("heif-enc", "-A", "-q", "80", "-t", "16", base, "-o", out("thumbnail.avif"))
    # Several JPEG XL groups (256 pixels) both ways: the decoder spreads them over threads.
    textured = os.path.join(scratch, "textured.png")
    textured_picture().save(textured)
    run("cjxl", "--quiet", textured, out("textured.jxl"), "-d", "1", "-e", "3")
    stored_as = {1: [], 2: ["-flop"], 3: ["-rotate", "180"], 4: ["-flip"],
                 5: ["-rotate", "90", "-flop"], 6: ["-rotate", "270"],
                 7: ["-rotate", "90", "-flip"], 8: ["-rotate", "90"]}
    for orientation, operation in stored_as.items():
        name = out("orientation-%d.jpg" % orientation)
        gm(base, *operation, "-quality", "95", name)
        run("exiftool", "-q", "-Orientation#=%d" % orientation, "-overwrite_original", name)
    # The same EXIF block travels into WebP; JPEG XL keeps it as its own orientation field.
    run("cwebp", "-quiet", "-q", "90", "-metadata", "exif", out("orientation-6.jpg"), "-o",
        out("orientation-6.webp"))
    run("cjxl", "--quiet", out("orientation-6.jpg"), out("orientation-6.jxl"))
    with open(out("fixture.jpg"), "rb") as preview:
        write("fixture.dng", dng(preview.read()))
    # Dates taken, for sorting: the same second told apart by sub-seconds, and a local time
    # with its offset from UTC that makes it the earliest.
    dates = {"date-a.jpg": ["-DateTimeOriginal=2026:05:01 10:00:00", "-SubSecTimeOriginal=500"],
             "date-b.jpg": ["-DateTimeOriginal=2026:05:01 10:00:00", "-SubSecTimeOriginal=25"],
             "date-c.jpg": ["-DateTimeOriginal=2026:05:01 10:30:00",
                            "-OffsetTimeOriginal=+02:00"]}
    for name, tags in dates.items():
        copy("fixture.jpg", name)
        run("exiftool", "-q", *tags, "-overwrite_original", out(name))
    # A HEIF file keeps its EXIF as an item of its own, which may lie anywhere in the file.
    copy("fixture.heic", "date-d.heic")
    run("exiftool", "-q", "-DateTimeOriginal=2019:05:04 09:08:07", "-OffsetTimeOriginal=+02:00",
        "-overwrite_original", out("date-d.heic"))


def grey_and_transparent(scratch):
    """Grey AVIF at each depth and range (black, mid-grey and white columns), and the pattern's
    right half made transparent, over a hidden blue, in every photograph format with alpha."""
    from PIL import Image

    grey = Image.new("L", (W, H))
    grey.putdata([0 if x < 11 else 128 if x < 22 else 255 for y in range(H) for x in range(W)])
    grey_png = os.path.join(scratch, "grey.png")
    grey.save(grey_png)
    for depth, coded_range in ((8, "limited"), (10, "limited"), (12, "limited"), (10, "full")):
        run("avifenc", "--depth", str(depth), "--yuv", "400", "--range", coded_range,
            "--min", "0", "--max", "0", grey_png, out("grey-%dbit-%s.avif" % (depth, coded_range)))
    image = pattern("RGBA")
    image.putdata([(c if x < W // 2 else (20, 60, 220)) + ((255,) if x < W // 2 else (0,))
                   for y in range(H) for x in range(W) for c in [colour(x, y)]])
    rgba_png = os.path.join(scratch, "transparent.png")
    image.save(rgba_png)
    run("avifenc", "--min", "0", "--max", "0", "--minalpha", "0", "--maxalpha", "0",
        rgba_png, out("transparent.avif"))
    run("heif-enc", "-q", "95", rgba_png, "-o", out("transparent.heic"))
    run("cwebp", "-quiet", "-lossless", "-exact", rgba_png, "-o", out("transparent.webp"))
    run("cjxl", "--quiet", rgba_png, out("transparent.jxl"), "-d", "0")
    # A sequence of two pictures whose brands name no still picture, as some encoders write
    # animations: its ftyp's "avif" and "mif1" brands become more "avis".
    frames = []
    for index, fill in enumerate(((200, 30, 40), (20, 60, 220))):
        frames.append(os.path.join(scratch, "frame%d.png" % index))
        Image.new("RGB", (16, 16), fill).save(frames[-1])
    sequence = os.path.join(scratch, "sequence.avif")
    run("avifenc", *frames, sequence)
    with open(sequence, "rb") as f:
        data = bytearray(f.read())
    ftyp = struct.unpack(">I", data[:4])[0]
    data[:ftyp] = data[:ftyp].replace(b"avif", b"avis").replace(b"mif1", b"avis")
    write("sequence-only.avif", bytes(data))


def reduced_av1(scratch):
    """The textured picture as AV1 pictures of every layout, range, matrix and depth a reduced
    decoding converts itself, turned and mirrored."""
    textured = os.path.join(scratch, "textured.png")
    textured_picture().save(textured)
    kinds = {"420-limited-601": ["--yuv", "420", "--range", "limited", "--cicp", "1/13/6"],
             "422-full-709": ["--yuv", "422", "--range", "full", "--cicp", "1/13/1"],
             "444-full-2020": ["--yuv", "444", "--range", "full", "--cicp", "9/13/9"],
             "420-10bit-limited-709": ["--yuv", "420", "--depth", "10", "--range", "limited",
                                       "--cicp", "1/13/1"],
             "420-matrix-2": ["--yuv", "420", "--range", "limited", "--cicp", "2/2/2"],
             "444-12bit-limited-709": ["--yuv", "444", "--depth", "12", "--range", "limited",
                                       "--cicp", "1/13/1"],
             "420-turned": ["--yuv", "420", "--irot", "1"],
             "420-mirrored": ["--yuv", "420", "--imir", "1"],
             "420-turned-mirrored": ["--yuv", "420", "--irot", "3", "--imir", "0"],
             # libheif 1.15 mirrors 8-bit pictures only.
             "420-10bit-mirrored": ["--yuv", "420", "--depth", "10", "--imir", "1"]}
    for name, options in kinds.items():
        run("avifenc", "-s", "8", "--min", "20", "--max", "30", *options, textured,
            out("textured-%s.avif" % name))
    # Odd sides: the last blocks are narrower, and so are the chroma planes' last samples.
    odd = os.path.join(scratch, "odd.png")
    textured_picture().crop((0, 0, 599, 297)).save(odd)
    run("avifenc", "-s", "8", "--min", "20", "--max", "30", "--yuv", "420", odd,
        out("textured-420-odd.avif"))


def tiff_directory(entries, at, room=0):
    """A little-endian TIFF directory at offset `at` of its TIFF data (offsets count from the
    TIFF header), with the values that do not fit in an entry after it, `room` unused bytes
    between: (bytes of directory and values). `entries` are (tag, type, count, value bytes),
    sorted by tag."""
    values = b"\0" * room
    table = struct.pack("<H", len(entries))
    values_at = at + 2 + 12 * len(entries) + 4
    for tag, kind, count, data in entries:
        if len(data) <= 4:
            table += struct.pack("<HHI", tag, kind, count) + data.ljust(4, b"\0")
        else:
            table += struct.pack("<HHII", tag, kind, count, values_at + len(values))
            values += data + (b"\0" if len(data) % 2 else b"")
    return table + struct.pack("<I", 0) + values


def maker_note_photograph(scratch, base):
    """A camera's JPEG: orientation 6 and a Sony maker note, an IFD whose values sit at offsets
    counted from the TIFF header, which break when anything moves the note. 32 x 16 pixels,
    colours sampled fully, so that every turn is lossless."""
    picture = os.path.join(scratch, "makernote.jpg")
    run("gm", "convert", base, "-crop", "32x16+0+0", "-sampling-factor", "1x1", "-quality",
        "90", picture)
    with open(picture, "rb") as f:
        jpeg = f.read()
    ascii_ = lambda text: text.encode() + b"\0"
    text, short, long_, undefined, srational = 2, 3, 4, 7, 10
    ifd0_at = 8
    ifd0_entries = lambda exif_at: [
        (0x010F, text, 5, ascii_("SONY")),
        (0x0110, text, 10, ascii_("DSC-RX100")),
        (0x0112, short, 1, struct.pack("<H", 6)),
        (0x8769, long_, 1, struct.pack("<I", exif_at)),
    ]
    exif_at = ifd0_at + len(tiff_directory(ifd0_entries(0), ifd0_at))
    ifd0 = tiff_directory(ifd0_entries(exif_at), ifd0_at)

    def maker_note(at):
        header = b"SONY DSC \0\0\0"
        return header + tiff_directory([
            (0x0102, long_, 1, struct.pack("<I", 2)),                 # Quality: Fine
            (0x0104, srational, 1, struct.pack("<ii", -2, 3)),        # FlashExposureComp
            (0x0105, long_, 1, struct.pack("<I", 0)),                 # Teleconverter
            (0x0115, long_, 1, struct.pack("<I", 0x30)),              # WhiteBalance
            (0xB020, text, 9, ascii_("Standard")),                    # CreativeStyle
            (0xB021, long_, 1, struct.pack("<I", 5600)),              # ColorTemperature
            (0xB040, short, 1, struct.pack("<H", 0)),                 # Macro
        ], at + len(header))

    def exif_entries(note):
        return [
            (0x9003, text, 20, ascii_("2026:05:01 10:00:00")),
            (0x927C, undefined, len(note), note),
        ]
    # The values of the EXIF directory after some unused room, as cameras leave it, which a
    # writer that lays the block out again closes up; the maker note's place is found from a
    # first layout with a note of the right length.
    room = 16
    draft = tiff_directory(exif_entries(maker_note(0)), exif_at, room)
    note_at = exif_at + len(draft) - len(maker_note(0))
    exif = tiff_directory(exif_entries(maker_note(note_at)), exif_at, room)
    tiff = b"II*\0" + struct.pack("<I", ifd0_at) + ifd0 + exif
    segment = b"Exif\0\0" + tiff
    write("makernote-6.jpg",
          jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(segment) + 2) + segment + jpeg[2:])


# Colour profiles. Profiles of our own are written here: sRGB's colorants with a linear tone
# curve, under a name that says sRGB, and a linear grey. The CMYK profile is Ghostscript's SWOP
# profile (Debian's libgs-common, AGPL-3.0 like Ghostscript), which ImageMagick embeds.
SRGB_COLORANTS = ((0.4360747, 0.2225045, 0.0139322), (0.3850649, 0.7168786, 0.0971045),
                  (0.1430804, 0.0606169, 0.7141733))
SWOP = "/usr/share/color/icc/ghostscript/default_cmyk.icc"


def icc_profile(space, description, curves, colorants=None):
    """A version 2 display profile: `space` b"RGB " or b"GRAY", tone curves as gamma values
    (1.0 is linear), colorants as D50 XYZ triples for RGB."""
    def s15(v):
        return struct.pack(">i", round(v * 65536))

    def xyz(x, y, z):
        return b"XYZ \0\0\0\0" + s15(x) + s15(y) + s15(z)

    def curve(gamma):
        return b"curv\0\0\0\0" + struct.pack(">IH", 1, round(gamma * 256)) + b"\0\0"

    text = description.encode() + b"\0"
    desc = b"desc\0\0\0\0" + struct.pack(">I", len(text)) + text + bytes(4 + 4 + 2 + 1 + 67)
    tags = [(b"desc", desc), (b"wtpt", xyz(0.9642, 1.0, 0.8249)),
            (b"cprt", b"text\0\0\0\0" + b"No copyright, use freely\0")]
    if space == b"GRAY":
        tags.append((b"kTRC", curve(curves[0])))
    else:
        for name, c in zip((b"rXYZ", b"gXYZ", b"bXYZ"), colorants):
            tags.append((name, xyz(*c)))
        for name, gamma in zip((b"rTRC", b"gTRC", b"bTRC"), curves):
            tags.append((name, curve(gamma)))
    table_size = 4 + 12 * len(tags)
    at, table, data = 128 + table_size, struct.pack(">I", len(tags)), b""
    for name, body in tags:
        body += b"\0" * (-len(body) % 4)
        table += struct.pack(">4sII", name, at + len(data), len(body))
        data += body
    size = 128 + table_size + len(data)
    header = struct.pack(">I4sI4s4s4s", size, b"lcms", 0x02100000, b"mntr", space, b"XYZ ")
    header += struct.pack(">6H", 2026, 1, 1, 0, 0, 0) + b"acsp" + bytes(4 + 4 + 4 + 4 + 8 + 4)
    header += s15(0.9642) + s15(1.0) + s15(0.8249) + bytes(4 + 16 + 28)
    assert len(header) == 128
    return header + table + data


def png_bytes(width, height, colour_type, rows, iccp=None, gamma=None):
    """A PNG of 8-bit rows (type 0 grey or 2 RGB), with an iCCP chunk when a profile is given and
    a gAMA chunk when a gamma is."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    out = b"\x89PNG\r\n\x1a\n" + chunk(
        b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    if gamma is not None:
        out += chunk(b"gAMA", struct.pack(">I", round(gamma * 100000)))
    if iccp is not None:
        out += chunk(b"iCCP", b"Profile\0\0" + zlib.compress(iccp, 9))
    raw = b"".join(b"\0" + row for row in rows)
    return out + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def pattern_rows():
    return [b"".join(bytes(colour(x, y)) for x in range(W)) for y in range(H)]


def grey_ramp_rows(width=64, height=16):
    return [bytes(x * 255 // (width - 1) for x in range(width)) for _ in range(height)]


def with_profile(source, profile, name):
    """`source` with `profile` embedded by exiftool, written as fixture `name`."""
    shutil.copyfile(source, out(name))
    run("exiftool", "-q", "-overwrite_original", "-ICC_Profile<=" + profile, out(name))


def colour_profiles(scratch):
    linear_srgb = os.path.join(scratch, "linear-srgb.icc")
    with open(linear_srgb, "wb") as f:
        f.write(icc_profile(b"RGB ", "Linear sRGB", (1.0, 1.0, 1.0), SRGB_COLORANTS))
    linear_grey = os.path.join(scratch, "linear-grey.icc")
    with open(linear_grey, "wb") as f:
        f.write(icc_profile(b"GRAY", "Linear grey", (1.0,)))
    write("linear-srgb.png", png_bytes(W, H, 2, pattern_rows(), open(linear_srgb, "rb").read()))
    write("grey-linear.png", png_bytes(64, 16, 0, grey_ramp_rows(), open(linear_grey, "rb").read()))
    # The profile overrides the file's gamma, which must not be applied as well.
    write("grey-linear-gama.png", png_bytes(64, 16, 0, grey_ramp_rows(),
                                            open(linear_grey, "rb").read(), gamma=1.0))
    base = os.path.join(scratch, "pattern.ppm")
    with open(base, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (W, H) + b"".join(pattern_rows()))
    ramp = os.path.join(scratch, "ramp.pgm")
    with open(ramp, "wb") as f:
        f.write(b"P5\n64 16\n255\n" + b"".join(grey_ramp_rows()))
    jpeg = os.path.join(scratch, "pattern.jpg")
    run("gm", "convert", base, "-quality", "95", jpeg)
    with_profile(jpeg, linear_srgb, "linear-srgb.jpg")
    grey_jpeg = os.path.join(scratch, "ramp.jpg")
    run("gm", "convert", ramp, "-quality", "95", grey_jpeg)
    with_profile(grey_jpeg, linear_grey, "grey-linear.jpg")
    # colord's sRGB profile: a true sRGB photograph, whose pixels must stay as decoded.
    with_profile(jpeg, "/usr/share/color/icc/colord/sRGB.icc", "srgb-profile.jpg")
    tiff = os.path.join(scratch, "pattern.tif")
    run("gm", "convert", base, "-compress", "LZW", tiff)
    with_profile(tiff, linear_srgb, "linear-srgb.tif")
    # JPEG XL grey in a linear and in a PQ colour encoding (no ICC profile in the file).
    run("cjxl", "--quiet", ramp, out("grey-linear.jxl"), "-d", "0",
        "-x", "color_space=Gra_D65_Rel_Lin")
    run("cjxl", "--quiet", ramp, out("grey-pq.jxl"), "-d", "0",
        "-x", "color_space=Gra_D65_Rel_PeQ")
    # The linear grey profile carried into WebP and HEIF (libwebp and libheif decode grey as RGB).
    run("cwebp", "-quiet", "-lossless", "-metadata", "icc", out("grey-linear.png"), "-o",
        out("grey-linear.webp"))
    run("heif-enc", "-L", out("grey-linear.png"), "-o", out("grey-linear.heic"))
    # AVIF grey described by its colour description alone: linear, and PQ.
    ramp_png = os.path.join(scratch, "ramp.png")
    with open(ramp_png, "wb") as f:
        f.write(png_bytes(64, 16, 0, grey_ramp_rows()))
    for name, cicp in (("grey-linear.avif", "1/8/1"), ("grey-pq.avif", "1/16/1")):
        run("avifenc", "-y", "400", "--min", "0", "--max", "0", "--cicp", cicp, ramp_png,
            out(name))
    # CMYK through the SWOP profile, stored inverted with Adobe's marker as ImageMagick writes it.
    run("convert", base, "-profile", "/usr/share/color/icc/colord/sRGB.icc", "-profile", SWOP,
        "-quality", "95", out("cmyk-swop.jpg"))


def pattern_jpeg(scratch, width, height, name, quality=85):
    """The pattern drawn at width x height as a JPEG in `scratch`."""
    def flat(w, h, rgb, file):
        path = os.path.join(scratch, file)
        run("gm", "convert", "-size", "%dx%d" % (w, h), "xc:rgb(%d,%d,%d)" % rgb, path)
        return path
    left = flat(width // 2, height, RED, "left.ppm")
    right = os.path.join(scratch, "right.ppm")
    run("gm", "convert", flat(width - width // 2, height // 2, BLUE, "top.ppm"),
        flat(width - width // 2, height - height // 2, GREEN, "bottom.ppm"), "-append", right)
    path = os.path.join(scratch, name)
    run("gm", "convert", left, right, "+append", "-quality", str(quality), path)
    return path


def cr3_with_preview(cr3, preview):
    """A CR3 file with `preview` as its PRVW preview; the boxes after it move, and the chunk
    offsets (co64) that point past it with them."""
    def boxes(data):
        at = 0
        while at + 8 <= len(data):
            size, kind = struct.unpack(">I4s", data[at:at + 8])
            yield at, kind, size
            at += size
    prvw_uuid = bytes.fromhex("eaf42b5e1c984b88b9fbb7dc406e4d16")
    uuid_at, _, uuid_size = next((at, kind, size) for at, kind, size in boxes(cr3)
                                 if kind == b"uuid" and cr3[at + 8:at + 24] == prvw_uuid)
    moov_at, _, moov_size = next(box for box in boxes(cr3) if box[1] == b"moov")
    prvw_at = uuid_at + 8 + 16 + 8
    assert cr3[prvw_at + 4:prvw_at + 8] == b"PRVW"
    head = cr3[prvw_at + 8:prvw_at + 8 + 12]  # unknowns, width, height, unknown
    body = head + struct.pack(">I", len(preview)) + preview
    body += b"\0" * (-len(body) % 4)
    inner = cr3[uuid_at + 8:prvw_at] + struct.pack(">I", 8 + len(body)) + b"PRVW" + body
    uuid = struct.pack(">I", 8 + len(inner)) + b"uuid" + inner
    moved = len(uuid) - uuid_size
    data = bytearray(cr3[:uuid_at] + uuid + cr3[uuid_at + uuid_size:])
    at = data.find(b"co64", moov_at, moov_at + moov_size)
    while at >= 0:
        count = struct.unpack(">I", data[at + 8:at + 12])[0]
        for entry in range(at + 12, at + 12 + 8 * count, 8):
            offset = struct.unpack(">Q", data[entry:entry + 8])[0]
            if offset > uuid_at:
                data[entry:entry + 8] = struct.pack(">Q", offset + moved)
        at = data.find(b"co64", at + 4, moov_at + moov_size)
    return bytes(data)


def cut_raw_previews(scratch, samples):
    """Canon raw files whose raw data was cut out but whose previews are intact: exiftool's own
    samples (t/images in its sources, distributed under the same terms as Perl: GPL-1.0-or-later
    or Artistic-1.0), which keep the metadata but carry dummy previews, given real ones."""
    with open(os.path.join(samples, "CanonRaw.cr3"), "rb") as f:
        cr3 = f.read()
    with open(pattern_jpeg(scratch, 1620, 1080, "prvw.jpg"), "rb") as f:
        write("cut-raw-data.cr3", cr3_with_preview(cr3, f.read()))
    shutil.copyfile(os.path.join(samples, "CanonRaw.crw"), out("cut-raw-data.crw"))
    run("exiftool", "-q", "-overwrite_original",
        "-ThumbnailImage<=" + pattern_jpeg(scratch, 160, 120, "thm.jpg", 90),
        out("cut-raw-data.crw"))


METADATA = os.path.join("tests", "data", "metadata")

# What a camera and a raw editor record, as exiftool writes it into every container.
EXPOSURE_TAGS = ["-Make=Canon", "-Model=Canon EOS R5", "-LensModel=RF35mm F1.8 MACRO IS STM",
                 "-ExposureTime=1/250", "-FNumber=5.6", "-ISO=400", "-FocalLength=35",
                 "-FocalLengthIn35mmFormat=52"]
XMP_TAGS = ["-XMP-xmp:Rating=4", "-XMP-xmp:Label=Red", "-XMP-dc:Title=Harbour at dawn",
            "-XMP-dc:Description=Boats coming in before sunrise", "-XMP-dc:Subject=harbour",
            "-XMP-dc:Subject=boats", "-XMP-dc:Subject=dawn"]

# darktable's sidecar: its own rating, and colour labels as numbers (0 red ... 4 purple).
DARKTABLE_SIDECAR = """<?xml version="1.0" encoding="UTF-8"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="XMP Core 4.4.0-Exiv2">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:darktable="http://darktable.sf.net/"
   xmp:Rating="2"
   darktable:xmp_version="5"
   darktable:auto_presets_applied="1">
   <darktable:colorlabels>
    <rdf:Seq>
     <rdf:li>0</rdf:li>
     <rdf:li>2</rdf:li>
    </rdf:Seq>
   </darktable:colorlabels>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
"""

# A sidecar whose document type defines entities that expand a billion times over.
ENTITIES_SIDECAR = """<?xml version="1.0"?>
<!DOCTYPE lolz [
 <!ENTITY lol "lol">
 <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
 <!ENTITY lol4 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">
 <!ENTITY lol5 "&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;">
 <!ENTITY lol6 "&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;">
 <!ENTITY lol7 "&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;">
 <!ENTITY lol8 "&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;">
 <!ENTITY lol9 "&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;">
 <!ENTITY ext SYSTEM "file:///etc/passwd">
]>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/" xmp:Rating="5">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">&lol9;&ext;</rdf:li></rdf:Alt></dc:title>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
"""


def metadata_fixtures(scratch):
    """Photographs with a camera's EXIF exposure data and a raw editor's XMP, in each container
    that keeps them (16 x 10 pixels, the JPEG turned by its orientation to stand 10 x 16), with
    sidecars beside some of them."""
    os.makedirs(METADATA, exist_ok=True)
    meta = lambda name: os.path.join(METADATA, name)
    # -m: exiftool wraps a bare JPEG XL codestream in a container to give it boxes.
    exiftool = lambda *args: run("exiftool", "-q", "-m", "-overwrite_original", *args)
    jpeg = pattern_jpeg(scratch, 16, 10, "base.jpg")
    png = os.path.join(scratch, "base.png")
    run("gm", "convert", jpeg, png)

    shutil.copyfile(jpeg, meta("exposure.jpg"))
    exiftool(*EXPOSURE_TAGS, "-Orientation#=6", *XMP_TAGS, meta("exposure.jpg"))
    # The same photograph as darktable left it, with its sidecar beside it.
    shutil.copyfile(meta("exposure.jpg"), meta("darktable.jpg"))
    with open(meta("darktable.jpg.xmp"), "w") as f:
        f.write(DARKTABLE_SIDECAR)

    run("heif-enc", "-q", "50", png, "-o", meta("exposure.heic"))
    run("avifenc", "--min", "30", "--max", "40", png, meta("exposure.avif"))
    run("cwebp", "-quiet", "-q", "50", png, "-o", meta("exposure.webp"))
    run("cjxl", "--quiet", png, meta("exposure.jxl"), "-d", "1")
    shutil.copyfile(png, meta("exposure.png"))
    run("gm", "convert", png, "-compress", "None", meta("exposure.tif"))
    for name in ("exposure.heic", "exposure.avif", "exposure.webp", "exposure.jxl",
                 "exposure.png", "exposure.tif"):
        exiftool(*EXPOSURE_TAGS, *XMP_TAGS, meta(name))

    shutil.copyfile(jpeg, meta("rejected.jpg"))
    exiftool("-XMP-xmp:Rating=-1", meta("rejected.jpg"))
    shutil.copyfile(jpeg, meta("entities.jpg"))
    with open(meta("entities.jpg.xmp"), "w") as f:
        f.write(ENTITIES_SIDECAR)


def limited_alpha(samples):
    """AVIF whose alpha plane is coded in limited range (16 to 235 at 8 bits), which no Debian
    encoder writes: Link-U's plum-blossom samples (github.com/link-u/avif-sample-images, the
    picture by Ryo Hirafuji under CC-BY 4.0), in colour at 8 bits and in grey at 10, with the
    picture they were encoded from. Written to PUBLIC, not to the repository."""
    for source, name in (
            ("plum-blossom-small.profile0.8bpc.yuv420.alpha-limited.avif", "alpha-limited.avif"),
            ("plum-blossom-small.profile0.10bpc.yuv420.alpha-limited.monochrome.avif",
             "alpha-limited-grey.avif"),
            ("plum-blossom-small.png", "alpha-limited-source.png")):
        shutil.copyfile(os.path.join(samples, source), public_out(name))


def layered_avif(samples):
    """A layered AVIF whose operating point selects its smallest layer: Xiph's
    quebec_3layer_op2.avif from the AV1 image format's test files (github.com/AOMediaCodec/av1-avif,
    testFiles/Xiph; the picture from Wikimedia Commons under CC BY-SA 3.0) with its top layer
    cut off, and the same with only its base layer, which is the picture it selects. Written to
    PUBLIC, not to the repository."""
    with open(os.path.join(samples, "quebec_3layer_op2.avif"), "rb") as f:
        data = f.read()
    at = data.index(b"iloc") + 4
    # Version 0, a four-byte base offset and extent length, one item of one extent.
    assert data[at:at + 10] == bytes.fromhex("00000000044000010001")
    (start,) = struct.unpack(">I", data[at + 12:at + 16])
    assert data[at + 16:at + 18] == b"\x00\x01"
    length_at = at + 18
    obus, position = [], start
    while len(obus) < 3:
        header = data[position]
        size_at = position + 1 + ((header >> 2) & 1)
        size, shift = 0, 0
        while True:
            byte = data[size_at]
            size_at += 1
            size |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                break
        position = size_at + size
        obus.append(position)
    # The sequence header, the base layer and the middle layer; then the base layer alone.
    for name, end in (("layered.avif", obus[2]), ("layered-base.avif", obus[1])):
        cut = bytearray(data[:end])
        cut[length_at:length_at + 4] = struct.pack(">I", end - start)
        mdat = data.rindex(b"mdat", 0, start) - 4
        cut[mdat:mdat + 4] = struct.pack(">I", end - mdat)
        with open(public_out(name), "wb") as f:
            f.write(bytes(cut))


def top_boxes(data, start=0, end=None):
    """(offset, type, size) of the boxes from `start` to `end`."""
    end = len(data) if end is None else end
    found = []
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        found.append((start, kind, size))
        start += size
    return found


def box_at(data, *path):
    """The offset and size of the box at `path` (types), descending from the file's top."""
    start, end = 0, len(data)
    for depth, kind in enumerate(path):
        for at, found, size in top_boxes(data, start, end):
            if found == kind:
                break
        else:
            raise ValueError("no %s box" % kind)
        # stsd's entries follow its version, flags and count; an av01 entry's boxes its 78 bytes.
        skip = {b"stsd": 16, b"av01": 86, b"meta": 12}.get(kind, 8)
        start, end = at + skip, at + size
    return at, size


def sequence_only(path):
    """avifenc's image sequence at `path` without the still picture it writes beside its track:
    the item table becomes a free box, and the brands no longer name a still picture."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    meta, _ = box_at(data, b"meta")
    data[meta + 4:meta + 8] = b"free"
    ftyp = struct.unpack(">I", data[:4])[0]
    data[:ftyp] = data[:ftyp].replace(b"avif", b"avis").replace(b"mif1", b"msf1")
    return data


def lying_names_and_animations(scratch):
    """Photographs whose extension names another format, an animated WebP and an AVIF image
    sequence without a still picture, each animation's first frame the pattern; and sequences
    whose sample tables point past the file, for tests/data/corrupt."""
    from PIL import Image

    copy("fixture.jpg", "jpeg-named.nef", "jpeg-named.heic")
    copy("fixture.png", "png-named.jpg")
    frames = [os.path.join(scratch, "anim%d.png" % i) for i in range(3)]
    pattern().save(frames[0])
    Image.new("RGB", (W, H), (240, 220, 20)).save(frames[1])
    Image.new("RGB", (W, H), (20, 20, 20)).save(frames[2])
    run("img2webp", "-lossless", "-d", "100", *frames, "-o", out("animated.webp"))
    sequence = os.path.join(scratch, "sequence.avif")
    run("avifenc", "--fps", "10", "-s", "8", "--min", "0", "--max", "0", "--yuv", "444",
        *frames, sequence)
    data = sequence_only(sequence)
    write("sequence-frames.avif", bytes(data))
    stbl = (b"moov", b"trak", b"mdia", b"minf", b"stbl")
    corrupt = os.path.join("tests", "data", "corrupt")
    stco, _ = box_at(data, *stbl, b"stco")
    past = bytearray(data)
    past[stco + 16:stco + 20] = struct.pack(">I", 0x7FFFFF00)
    stsz, _ = box_at(data, *stbl, b"stsz")
    huge = bytearray(data)
    huge[stsz + 20:stsz + 24] = struct.pack(">I", 0xFFFFFFF0)
    entry, _ = box_at(data, *stbl, b"stsd", b"av01")
    wide = bytearray(data)
    wide[entry + 32:entry + 36] = struct.pack(">HH", 65535, 65535)
    for name, content in (("avis_sample_offset_past_the_file.avif", past),
                          ("avis_huge_sample_size.avif", huge),
                          ("avis_sample_entry_over_picture_limits.avif", wide)):
        with open(os.path.join(corrupt, name), "wb") as f:
            f.write(bytes(content))


# Levels of the HDR fixtures' top row, one a column of 4 pixels: PQ in cd/m2, HLG as signal.
PQ_STEPS = (0, 10, 50, 100, 203, 400, 1000, 4000)
HLG_STEPS = (0, 0.25, 0.5, 0.6, 0.75, 0.85, 0.95, 1.0)


def pq_signal(light):
    m1, m2 = 2610 / 16384, 2523 / 4096 * 128
    c1, c2, c3 = 3424 / 4096, 2413 / 4096 * 32, 2392 / 4096 * 32
    y = (light / 10000) ** m1
    return ((c1 + c2 * y) / (1 + c3 * y)) ** m2


def png16(rows):
    """A 16-bit RGB PNG of rows of (r, g, b) signals from 0 to 1."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + b"".join(struct.pack(">3H", *(round(v * 65535) for v in pixel))
                                     for pixel in row) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 16, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def hdr_pictures(scratch):
    """PQ and HLG pictures of BT.2020 primaries, 32 x 8: the top half grey steps (PQ_STEPS,
    HLG_STEPS), the bottom half BT.2020's red, green and blue at reference white (203 cd/m2, 75%
    HLG), then that grey. heif-enc 1.15 writes no colour box for HEVC, so these are AVIF only."""
    for name, steps, white, cicp in (("pq", [pq_signal(v) for v in PQ_STEPS], pq_signal(203),
                                      "9/16/9"),
                                     ("hlg", HLG_STEPS, 0.75, "9/18/9")):
        top = [(v, v, v) for v in steps for _ in range(4)]
        patches = [(white, 0, 0), (0, white, 0), (0, 0, white)] + [(white,) * 3] * 5
        bottom = [p for p in patches for _ in range(4)]
        source = os.path.join(scratch, name + ".png")
        with open(source, "wb") as f:
            f.write(png16([top] * 4 + [bottom] * 4))
        run("avifenc", "--depth", "10", "--yuv", "444", "--range", "full", "--cicp", cicp,
            "--min", "0", "--max", "0", source, out("hdr-%s.avif" % name))
        # The same picture as the first of an image sequence, its colour in the track's box.
        sequence = os.path.join(scratch, name + "-sequence.avif")
        run("avifenc", "--fps", "10", "--depth", "10", "--yuv", "444", "--range", "full",
            "--cicp", cicp, "--min", "0", "--max", "0", source, source, sequence)
        write("hdr-%s-sequence.avif" % name, bytes(sequence_only(sequence)))


def write(name, data):
    with open(out(name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    # "profiles" makes the colour-profile fixtures alone, "metadata" those of tests/data/metadata,
    # "hdr" the PQ and HLG pictures;
    # "raw-previews DIR" the cut raw files from exiftool's sample images in DIR; "limited-alpha
    # DIR" copies Link-U's samples in DIR and "layered DIR" cuts Xiph's layered sample in DIR, both
    # into PUBLIC beside the checkout; "animations" the photographs with lying names and the
    # animations.
    if len(sys.argv) > 1:
        with tempfile.TemporaryDirectory() as scratch:
            if sys.argv[1] == "profiles":
                colour_profiles(scratch)
            elif sys.argv[1] == "metadata":
                metadata_fixtures(scratch)
            elif sys.argv[1] == "hdr":
                hdr_pictures(scratch)
            elif sys.argv[1] == "raw-previews" and len(sys.argv) == 3:
                cut_raw_previews(scratch, sys.argv[2])
            elif sys.argv[1] == "limited-alpha" and len(sys.argv) == 3:
                limited_alpha(sys.argv[2])
            elif sys.argv[1] == "layered" and len(sys.argv) == 3:
                layered_avif(sys.argv[2])
            elif sys.argv[1] == "animations":
                lying_names_and_animations(scratch)
            else:
                sys.exit("usage: make_fixtures.py [profiles | metadata | hdr | raw-previews"
                         " EXIFTOOL_IMAGES | limited-alpha LINK_U_SAMPLES | layered XIPH_SAMPLES |"
                         " animations]")
        return
    with tempfile.TemporaryDirectory() as scratch:
        with_tools(scratch)
        colour_profiles(scratch)
        metadata_fixtures(scratch)
        write("fixture.eps", eps(scratch))
    write("fixture.psd", psd(3, 3, 1))
    write("fixture.pdd", psd(3, 3, 0))
    write("grey.psd", psd(1, 1, 1))
    write("indexed.psd", psd(2, 1, 0))
    write("cmyk.psd", psd(4, 4, 1))
    write("fixture.cel", cel())
    copy("fixture.cel", "fixture.pic")
    write("fixture.psp", psp(2))
    write("rle.psp", psp(1))
    write("raw.psp", psp(0))
    write("fixture.emf", emf())
    write("fixture.wmf", wmf())
    write("fixture.rla", rla())
    copy("fixture.rla", "fixture.rpf")
    write("fixture.cut", cut())
    write("fixture-555.bmp", bmp16_555())
    write("fixture-565.bmp", bmp16_565())
    write("fixture-32.bmp", bmp32_padding())
    write("fixture-32.tga", tga32_padding())
    write("fixture-opaque-alpha.png", png_rgba_opaque())
    with tempfile.TemporaryDirectory() as scratch:
        grey_and_transparent(scratch)
        reduced_av1(scratch)
        lying_names_and_animations(scratch)


        hdr_pictures(scratch)


if __name__ == "__main__":
    main()
