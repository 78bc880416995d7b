#!/usr/bin/python3
"""Makes the HEIF and AVIF files that ask a decoder for far more work than their size suggests.

Each is built from the coded data of tests/data/formats/fixture.heic (one 64 x 64 HEVC tile) and
fixture.avif (one 32 x 20 AV1 frame): the sequence parameters are rewritten to code a larger
picture and the boxes around them are written here, so no encoder is needed. Run from the
repository root:

    tests/data/corrupt/make_heif_bounds.py             # the fixtures in tests/data/corrupt
    tests/data/corrupt/make_heif_bounds.py --large DIR  # besides, full-size variants for bench/

The results are committed; tests never run this script.
"""
import os
import struct
import sys

FORMATS = os.path.join("tests", "data", "formats")
OUT = os.path.join("tests", "data", "corrupt")


# --- bits ---------------------------------------------------------------------------------

class BitReader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def u(self, n):
        value = 0
        for _ in range(n):
            byte = self.data[self.pos >> 3]
            value = (value << 1) | ((byte >> (7 - (self.pos & 7))) & 1)
            self.pos += 1
        return value

    def ue(self):
        zeros = 0
        while self.u(1) == 0:
            zeros += 1
        return (1 << zeros) - 1 + self.u(zeros)

    def rest(self):
        """The bits left, up to and including the stop bit of an RBSP."""
        bits = []
        while self.pos < 8 * len(self.data):
            bits.append(self.u(1))
        while bits and bits[-1] == 0:
            bits.pop()
        return bits


class BitWriter:
    def __init__(self):
        self.bits = []

    def u(self, value, n):
        self.bits.extend((value >> (n - 1 - i)) & 1 for i in range(n))

    def ue(self, value):
        code = value + 1
        self.u(0, code.bit_length() - 1)
        self.u(code, code.bit_length())

    def bytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def unescape(payload):
    out, zeros = bytearray(), 0
    for byte in payload:
        if zeros >= 2 and byte == 3:
            zeros = 0
            continue
        out.append(byte)
        zeros = zeros + 1 if byte == 0 else 0
    return bytes(out)


def escape(rbsp):
    out, zeros = bytearray(), 0
    for byte in rbsp:
        if zeros >= 2 and byte <= 3:
            out.append(3)
            zeros = 0
        out.append(byte)
        zeros = zeros + 1 if byte == 0 else 0
    return bytes(out)


# --- HEVC -------------------------------------------------------------------------------------

def hevc_sps_sized(nal, width, height):
    """The sequence parameter set `nal` coding width x height luma samples, without cropping."""
    r, w = BitReader(unescape(nal[2:])), BitWriter()
    w.u(r.u(4), 4)
    sub_layers = r.u(3)
    assert sub_layers == 0, "the fixture has one sub-layer"
    w.u(sub_layers, 3)
    w.u(r.u(1), 1)
    w.u(r.u(96), 96)  # profile, tier and level
    w.ue(r.ue())  # seq_parameter_set_id
    chroma = r.ue()
    w.ue(chroma)
    if chroma == 3:
        w.u(r.u(1), 1)
    r.ue(), r.ue()
    w.ue(width)
    w.ue(height)
    if r.u(1):
        for _ in range(4):
            r.ue()
    w.u(0, 1)  # no conformance window
    w.bits.extend(r.rest())
    return nal[:2] + escape(w.bytes())


def hvcc_with_sps(hvcc, sps_of):
    """The hvcC payload with each sequence parameter set replaced by sps_of(nal)."""
    out = bytearray(hvcc[:23])
    pos = 23
    for _ in range(hvcc[22]):
        nal_type = hvcc[pos] & 0x3F
        count = struct.unpack(">H", hvcc[pos + 1:pos + 3])[0]
        out += hvcc[pos:pos + 3]
        pos += 3
        for _ in range(count):
            length = struct.unpack(">H", hvcc[pos:pos + 2])[0]
            nal = hvcc[pos + 2:pos + 2 + length]
            pos += 2 + length
            if nal_type == 33:
                nal = sps_of(nal)
            out += struct.pack(">H", len(nal)) + nal
    return bytes(out)


# --- AV1 --------------------------------------------------------------------------------------

def leb128(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def read_leb128(data, pos):
    value, shift = 0, 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos


def av1_sized(obus, width, height):
    """The OBUs with the reduced still-picture sequence header coding width x height."""
    out, pos = bytearray(), 0
    while pos < len(obus):
        header = obus[pos]
        assert header & 0x02 and not header & 0x04, "OBUs with sizes and without extensions"
        size, start = read_leb128(obus, pos + 1)
        payload = obus[start:start + size]
        pos = start + size
        if (header >> 3) & 0xF == 1:
            r, w = BitReader(payload), BitWriter()
            w.u(r.u(3), 3)
            w.u(r.u(1), 1)
            assert r.u(1) == 1, "the fixture has a reduced still-picture header"
            w.u(1, 1)
            w.u(r.u(5), 5)
            width_bits, height_bits = r.u(4) + 1, r.u(4) + 1
            r.u(width_bits), r.u(height_bits)
            new_width_bits = max(1, (width - 1).bit_length())
            new_height_bits = max(1, (height - 1).bit_length())
            w.u(new_width_bits - 1, 4)
            w.u(new_height_bits - 1, 4)
            w.u(width - 1, new_width_bits)
            w.u(height - 1, new_height_bits)
            w.bits.extend(r.rest())
            payload = w.bytes()
        out += bytes([header]) + leb128(len(payload)) + payload
    return bytes(out)


# --- boxes ------------------------------------------------------------------------------------

def box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def full_box(kind, version, flags, payload):
    return box(kind, bytes([version]) + flags.to_bytes(3, "big") + payload)


def boxes(data, start=0, end=None):
    """The child boxes of data[start:end] as (type, payload)."""
    end = len(data) if end is None else end
    while start < end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        yield kind, data[start + 8:start + size]
        start += size


def find(data, *path):
    for kind, payload in boxes(data):
        if kind == path[0]:
            if len(path) == 1:
                return payload
            skip = 4 if kind == b"meta" else 0
            return find(payload[skip:], *path[1:])
    raise KeyError(path)


def ispe(width, height):
    return full_box(b"ispe", 0, 0, struct.pack(">II", width, height))


def clap(width, height):
    # A centred aperture: width/1 x height/1, offsets 0/1.
    return box(b"clap", struct.pack(">8I", width, 1, height, 1, 0, 1, 0, 1))


def irot(quarter_turns):
    return box(b"irot", bytes([quarter_turns]))


def grid(rows, columns, width, height):
    large = width > 0xFFFF or height > 0xFFFF
    sizes = struct.pack(">II" if large else ">HH", width, height)
    return bytes([0, 1 if large else 0, rows - 1, columns - 1]) + sizes


class Item:
    def __init__(self, item_id, kind, data, properties=(), hidden=False, in_idat=False):
        self.id, self.kind, self.data = item_id, kind, data
        self.properties, self.hidden, self.in_idat = list(properties), hidden, in_idat


def heif(brand, items, primary, references=(), extra_items=0, extras_are_thumbnails=False,
         iloc=None):
    """A HEIF file: `items`, each with its properties (boxes, all marked essential), and the
    references as (type, from, [to, ...]). `extra_items` adds that many hidden HEVC pictures
    with the last item's properties and data, numbered after the others, and
    with `extras_are_thumbnails` each a thumbnail of the primary: libheif looks up the
    properties and references of every picture in its lists of all of them. `iloc`, a function
    of where the mdat's data starts, gives an item location box of its own instead."""
    properties, associations = [], []
    for item in items:
        indices = []
        for prop in item.properties:
            if prop not in properties:
                properties.append(prop)
            indices.append(properties.index(prop) + 1)
        associations.append((item.id, indices))
    assert len(properties) < 128

    infe = [full_box(b"infe", 2, 1 if i.hidden else 0, struct.pack(">HH", i.id, 0) + i.kind
                     + b"\0") for i in items]
    first_extra = max(i.id for i in items) + 1
    infe += [full_box(b"infe", 2, 1, struct.pack(">HH", first_extra + n, 0) + b"hvc1" + b"\0")
             for n in range(extra_items)]
    associations += [(first_extra + n, associations[-1][1]) for n in range(extra_items)]
    if extras_are_thumbnails:
        references = list(references) + [(b"thmb", first_extra + n, [primary])
                                          for n in range(extra_items)]
    iinf = full_box(b"iinf", 0, 0, struct.pack(">H", len(infe)) + b"".join(infe))
    ipma = full_box(b"ipma", 0, 0, struct.pack(">I", len(associations)) + b"".join(
        struct.pack(">HB", item_id, len(indices)) + bytes(0x80 | x for x in indices)
        for item_id, indices in associations))
    iprp = box(b"iprp", box(b"ipco", b"".join(properties)) + ipma)
    iref = full_box(b"iref", 0, 0, b"".join(
        box(kind, struct.pack(">HH", source, len(targets)) + struct.pack(f">{len(targets)}H",
                                                                          *targets))
        for kind, source, targets in references)) if references else b""
    idat_bytes = b"".join(i.data for i in items if i.in_idat)

    # Each distinct piece of data is stored once, however many items point at it.
    mdat_pieces = []
    for item in items:
        if not item.in_idat and item.data not in mdat_pieces:
            mdat_pieces.append(item.data)

    def meta(mdat_start):
        entries, idat_offset = [], 0
        for item in items:
            if item.in_idat:
                entries.append(struct.pack(">HHHHII", item.id, 1, 0, 1, idat_offset,
                                           len(item.data)))
                idat_offset += len(item.data)
            else:
                offset = mdat_start + sum(len(p) for p in
                                          mdat_pieces[:mdat_pieces.index(item.data)])
                entries.append(struct.pack(">HHHHII", item.id, 0, 0, 1, offset, len(item.data)))
        # The extra pictures share the last item's data.
        entries += [struct.pack(">H", first_extra + n) + entries[-1][2:]
                    for n in range(extra_items)]
        own = iloc(mdat_start) if iloc else None
        location = own or full_box(b"iloc", 1, 0, struct.pack(">HH", 0x4400, len(entries))
                                   + b"".join(entries))
        hdlr = full_box(b"hdlr", 0, 0, b"\0" * 4 + b"pict" + b"\0" * 13)
        pitm = full_box(b"pitm", 0, 0, struct.pack(">H", primary))
        idat = box(b"idat", idat_bytes) if idat_bytes else b""
        return full_box(b"meta", 0, 0, hdlr + pitm + location + iinf + iprp + iref + idat)

    ftyp = box(b"ftyp", brand + b"\0\0\0\0" + b"mif1" + brand + b"miaf")
    head = len(ftyp) + len(meta(0)) + 8
    return ftyp + meta(head) + box(b"mdat", b"".join(mdat_pieces))


# --- the files --------------------------------------------------------------------------------

class Sources:
    def __init__(self):
        heic = open(os.path.join(FORMATS, "fixture.heic"), "rb").read()
        self.hvcc_payload = find(heic, b"meta", b"iprp", b"ipco", b"hvcC")
        self.hevc_data = find(heic, b"mdat")  # the one tile: a 4-byte length and its NAL
        avif = open(os.path.join(FORMATS, "fixture.avif"), "rb").read()
        self.av1c_payload = find(avif, b"meta", b"iprp", b"ipco", b"av1C")
        self.av1_data = find(avif, b"mdat")

    def hvcc(self, width=None, height=None):
        payload = self.hvcc_payload
        if width:
            payload = hvcc_with_sps(payload, lambda nal: hevc_sps_sized(nal, width, height))
        return box(b"hvcC", payload)

    def av1(self, width=None, height=None):
        data = self.av1_data
        if width:
            data = av1_sized(data, width, height)
        return box(b"av1C", self.av1c_payload), data


def hevc_picture(s, coded, declared, *transforms):
    return heif(b"heic", [Item(1, b"hvc1", s.hevc_data,
                               [s.hvcc(*coded), ispe(*declared), *transforms])], 1)


def av1_picture(s, coded, declared):
    av1c, data = s.av1(*coded)
    return heif(b"avif", [Item(1, b"av01", data, [av1c, ispe(*declared)])], 1)


def hevc_grid(s, rows, columns, output, tile=(64, 64), extra_items=0, declared=None,
              thumbnails=False):
    tiles = [Item(2 + n, b"hvc1", s.hevc_data, [s.hvcc(), ispe(*tile)], hidden=True)
             for n in range(rows * columns)]
    head = Item(1, b"grid", grid(rows, columns, *output), [ispe(*(declared or output))],
                in_idat=True)
    return heif(b"heic", [head] + tiles, 1,
                [(b"dimg", 1, [t.id for t in tiles])], extra_items, thumbnails)


def av1_grid(s, rows, columns, output, declared):
    av1c, data = s.av1()
    tiles = [Item(2 + n, b"av01", data, [av1c, ispe(32, 20)], hidden=True)
             for n in range(rows * columns)]
    head = Item(1, b"grid", grid(rows, columns, *output), [ispe(*declared)], in_idat=True)
    return heif(b"avif", [head] + tiles, 1, [(b"dimg", 1, [t.id for t in tiles])])


def hevc_with_thumbnail(s, thumbnail_coded):
    primary = Item(1, b"hvc1", s.hevc_data, [s.hvcc(), ispe(64, 64)])
    thumbnail = Item(2, b"hvc1", s.hevc_data, [s.hvcc(*thumbnail_coded), ispe(16, 16)])
    return heif(b"heic", [primary, thumbnail], 1, [(b"thmb", 2, [1])])


def grid_of_itself(s):
    head = Item(1, b"grid", grid(1, 2, 128, 64), [ispe(128, 64)], in_idat=True)
    tile = Item(2, b"hvc1", s.hevc_data, [s.hvcc(), ispe(64, 64)], hidden=True)
    return heif(b"heic", [head, tile], 1, [(b"dimg", 1, [2, 1])])


def empty_extents(s, items, extents):
    """`items` pictures, each located by `extents` extents that hold no byte: the location box
    has neither offset nor length fields, so each extent takes no room in the file either."""
    pictures = [Item(1 + n, b"hvc1", s.hevc_data, [s.hvcc(), ispe(64, 64)], hidden=n > 0)
                for n in range(items)]

    def location(_):
        entries = b"".join(struct.pack(">HHHH", 1 + n, 0, 0, extents) for n in range(items))
        return full_box(b"iloc", 1, 0, struct.pack(">HH", 0, items) + entries)
    return heif(b"heic", pictures, 1, iloc=location)


def repeated_extents(s, repeats):
    """One picture whose data is the whole file `repeats` times over: extents may overlap, but
    no picture's data is larger than the file that holds it."""
    picture = Item(1, b"hvc1", s.hevc_data, [s.hvcc(), ispe(64, 64)])
    size = len(heif(b"heic", [picture], 1, iloc=lambda _: full_box(
        b"iloc", 1, 0, struct.pack(">HHHHHH", 0x4400, 1, 1, 0, 0, repeats)
        + b"\0" * 8 * repeats)))

    def location(_):
        return full_box(b"iloc", 1, 0, struct.pack(">HHHHHH", 0x4400, 1, 1, 0, 0, repeats)
                        + struct.pack(">II", 0, size) * repeats)
    return heif(b"heic", [picture], 1, iloc=location)


def extent_past_the_file(s):
    picture = Item(1, b"hvc1", s.hevc_data, [s.hvcc(), ispe(64, 64)])

    def location(mdat_start):
        return full_box(b"iloc", 1, 0, struct.pack(">HHHHHHII", 0x4400, 1, 1, 0, 0, 1,
                                                   mdat_start, 1 << 30))
    return heif(b"heic", [picture], 1, iloc=location)


def alpha_references(s, tiles, lists, entries):
    """A grid of `tiles` tiles, and `lists` items that say they are alpha planes, each of
    `entries` tiles: every picture's alpha planes are looked for among them. They are items of
    no type libheif knows, which it passes over."""
    side = int(tiles ** 0.5)
    head = Item(1, b"grid", grid(side, tiles // side, 64 * (tiles // side), 64 * side),
                [ispe(64 * (tiles // side), 64 * side)], in_idat=True)
    pieces = [Item(2 + n, b"hvc1", s.hevc_data, [s.hvcc(), ispe(64, 64)], hidden=True)
              for n in range(tiles)]
    alpha = full_box(b"auxC", 0, 0, b"urn:mpeg:hevc:2015:auxid:1\0")
    planes = [Item(2 + tiles + n, b"zzzz", s.hevc_data, [alpha], hidden=True)
              for n in range(lists)]
    targets = [2 + n % tiles for n in range(entries)]
    references = [(b"dimg", 1, [p.id for p in pieces])]
    references += [(b"auxl", p.id, targets) for p in planes]
    return heif(b"heic", [head] + pieces + planes, 1, references)


def lsel(layer):
    return box(b"lsel", struct.pack(">H", layer))


def av1_layered_upscaled(s, declared):
    """An AV1 picture that says it is layered (it selects a layer) and declares a size far
    larger than the one layer it codes (32 x 20): shown at its declared size, it would be
    resized up to it."""
    av1c, data = s.av1()
    return heif(b"avif", [Item(1, b"av01", data, [av1c, ispe(*declared), lsel(0)])], 1)


def fixtures(s):
    return {
        "heif_ispe_smaller_than_stream.heic": hevc_picture(s, (16384, 16384), (64, 64)),
        "heif_stream_over_picture_limits.heic": hevc_picture(s, (24576, 24576), (64, 64)),
        "heif_thumbnail_stream_over_picture_limits.heic":
            hevc_with_thumbnail(s, (24576, 24576)),
        "avif_ispe_smaller_than_stream.avif": av1_picture(s, (16384, 16384), (64, 64)),
        "avif_stream_over_picture_limits.avif": av1_picture(s, (32768, 32768), (64, 64)),
        "heif_clap_crop_of_huge_stream.heic":
            hevc_picture(s, (24576, 24576), (24576, 24576), clap(64, 64)),
        "heif_irot_of_huge_stream.heic":
            hevc_picture(s, (16384, 16384), (16384, 16384), irot(1)),
        # The grid item declares a small picture; its layout asks for the large canvas.
        "heif_grid_output_over_picture_limits.heic":
            hevc_grid(s, 2, 2, (65534, 65534), declared=(64, 64)),
        "avif_grid_output_over_picture_limits.avif":
            av1_grid(s, 2, 2, (65534, 65534), declared=(64, 40)),
        "heif_grid_tiles_outside_output.heic": hevc_grid(s, 15, 17, (64, 64)),
        "heif_grid_too_many_tiles.heic": hevc_grid(s, 33, 32, (2048, 2112)),
        "heif_grid_tile_is_the_grid.heic": grid_of_itself(s),
        "heif_too_many_items.heic": hevc_grid(s, 1, 1, (32, 20), extra_items=2047),
        "heif_extents_without_bytes.heic": empty_extents(s, 2, 65535),
        "heif_extents_repeat_the_file.heic": repeated_extents(s, 2),
        "heif_extent_past_the_file.heic": extent_past_the_file(s),
        "heif_too_many_references.heic": alpha_references(s, 4, 1, 16385),
        "avif_layer_upscaled_to_declared_size.avif": av1_layered_upscaled(s, (16384, 16384)),
    }


def large(s):
    return {
        "heif_stream_16384.heic": hevc_picture(s, (16384, 16384), (16384, 16384)),
        "heif_stream_8192.heic": hevc_picture(s, (8192, 8192), (8192, 8192)),
        "heif_19999_items.heic": hevc_grid(s, 1, 1, (32, 20), extra_items=19997,
                                           thumbnails=True),
        "heif_grid_255_tiles_64.heic": hevc_grid(s, 15, 17, (64, 64), tile=(4, 4)),
        "heif_2048_items_65535_empty_extents.heic": empty_extents(s, 2048, 65535),
        "heif_1024_tiles_640_alpha_lists.heic": alpha_references(s, 1024, 640, 65535),
        "avif_layer_upscaled_to_8192.avif": av1_layered_upscaled(s, (8192, 8192)),
    }


def main():
    s = Sources()
    made = fixtures(s)
    folder = OUT
    if len(sys.argv) == 3 and sys.argv[1] == "--large":
        folder = sys.argv[2]
        os.makedirs(folder, exist_ok=True)
        made.update(large(s))
    for name, data in made.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
