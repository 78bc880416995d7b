// Paint Shop Pro images (file format 4 and later): the first raster layer's image channels,
// uncompressed, run-length or deflate compressed, in 24-bit colour, 8-bit palette or grey,
// placed on a white page of the image's size.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

// 27 characters without the closing zero. readPaintShopPro takes 32 bytes but compares these 27;
// the other five are not looked at.
constexpr char kSignature[] = "Paint Shop Pro Image File\n\x1a";
enum Block : std::uint16_t {
    ImageBlock = 0,
    ColourBlock = 2,
    LayerBank = 3,
    Layer = 4,
    Channel = 5
};
enum Compression : std::uint16_t { None = 0, RunLength = 1, Deflate = 2 };
enum ChannelType : std::uint16_t { Composite = 0, Red = 1, Green = 2, Blue = 3 };

struct BlockHeader {
    std::uint16_t id;
    std::uint32_t length;
};

// Consumes ten bytes: the marker, a 16-bit id and a 32-bit length. The length counts what follows
// the header, so callers take exactly that many bytes and stand at the next block whatever they
// make of this one.
BlockHeader readBlockHeader(ByteReader& in) {
    if (in.u32le() != 0x004B427E /* "~BK\0" */) {
        in.fail();
    }
    const std::uint16_t id = in.u16le();
    return {id, in.u32le()};
}

// Fills `out`, which the caller has already sized, and stops once it is full; packed bytes left
// over are ignored. A byte above 128 repeats the next byte that many times less 128, a lower one
// copies that many bytes as they are: 131, 7 gives 7 7 7, and 2, 5, 9 gives 5 9.
void unpackRuns(Bytes packed, std::vector<std::uint8_t>& out) {
    std::size_t in = 0;
    std::size_t done = 0;
    while (done < out.size()) {
        if (in >= packed.size()) {
            invalidFormat("PSP");
        }
        const std::uint8_t run = packed[in++];
        if (run > 128) {
            const std::size_t count = run - 128u;
            // `done` never passes out.size(), so the subtraction cannot wrap.
            if (in >= packed.size() || count > out.size() - done) {
                invalidFormat("PSP");
            }
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), count, packed[in++]);
            done += count;
        } else {
            if (run > packed.size() - in || run > out.size() - done) {
                invalidFormat("PSP");
            }
            std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(in), run,
                        out.begin() + static_cast<std::ptrdiff_t>(done));
            in += run;
            done += run;
        }
    }
}

void inflateAll(Bytes packed, std::vector<std::uint8_t>& out) {
    // Goes in as the room in `out` and comes back as the bytes written, so a stream that ends
    // short is caught by the comparison below, and one too long by zlib's own result.
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        length != out.size()) {
        invalidFormat("PSP");
    }
}

// What later blocks need to know of the image. A width of 0 means no image block has been read
// yet, since readImageBlock refuses such a width.
struct Attributes {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t compression = 0;
    std::uint16_t depth = 0;
    bool grey = false;

    bool colour() const { return depth == 24; }
    // Uncompressed rows are padded to four bytes.
    std::int64_t rowBytes(std::int64_t w) const {
        // Five pixels take (5 + 3) / 4 * 4 = 8 bytes uncompressed and 5 when compressed. Both the
        // length check in readChannel and the pixel index in readLayer depend on this.
        return compression == None ? (w + 3) / 4 * 4 : w;
    }
};

Attributes readImageBlock(ByteReader& body) {
    Attributes attributes;
    body.u32le();  // chunk size
    attributes.width = body.i32le();
    attributes.height = body.i32le();
    body.skip(8 + 1);  // resolution and its unit
    attributes.compression = body.u16le();
    attributes.depth = body.u16le();
    body.skip(2 + 4);  // planes, colour count
    attributes.grey = body.u8() != 0;
    // From here on the depth is 24 or 8 and the compression one of the three known, so later code
    // can treat "not colour" as one byte a pixel and "neither None nor RunLength" as Deflate.
    if (attributes.width <= 0 || attributes.height <= 0 || attributes.compression > Deflate ||
        (attributes.depth != 24 && attributes.depth != 8)) {
        invalidFormat("PSP");
    }
    checkImageSize(attributes.width, attributes.height);
    return attributes;
}

Palette readColourBlock(ByteReader& body) {
    const std::uint32_t chunk = body.u32le();
    const std::uint32_t count = body.u32le();
    // The chunk size counts from the start of the body, its own four bytes included, so this lands
    // on the first entry even when the chunk has more fields than the two read.
    body.seek(chunk);
    if (count > 256) {
        invalidFormat("PSP");
    }
    Palette palette;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Bytes entry = body.take(4);
        // Entries are stored blue, green, red and a fourth byte that is not used.
        palette.push_back({entry[2], entry[1], entry[0]});
    }
    return palette;
}

// One channel of a layer of w x h into its plane (red, green, blue or the only one); masks,
// thumbnails and channels the picture has no use for are skipped.
void readChannel(ByteReader& channel, const Attributes& attributes, std::int64_t w, std::int64_t h,
                 std::vector<std::uint8_t> (&planes)[3]) {
    const std::uint32_t chunk = channel.u32le();
    const std::uint32_t packedLength = channel.u32le();
    const std::uint32_t length = channel.u32le();
    const std::uint16_t bitmapType = channel.u16le();
    const std::uint16_t channelType = channel.u16le();
    channel.seek(chunk);
    if (bitmapType != 0) {
        return;
    }
    // In colour, red, green and blue (1 to 3) become slots 0 to 2, and a composite channel becomes
    // -1 and is passed over. In 8-bit images only the composite channel counts.
    const int slot = attributes.colour() ? channelType - Red : (channelType == Composite ? 0 : -1);
    if (slot < 0 || slot > 2) {
        return;
    }
    // readLayer indexes the planes by row without further checks, so a plane must hold exactly h
    // rows.
    if (length != attributes.rowBytes(w) * h) {
        invalidFormat("PSP");
    }
    const Bytes packed = channel.take(packedLength);
    const std::int64_t expansion = attributes.compression == RunLength ? limits().runLengthExpansion
                                   : attributes.compression == Deflate ? limits().deflateExpansion
                                                                       : 1;
    // The unpacked length is the file's claim. It is held to what the packed bytes could expand to
    // before the plane is allocated; uncompressed data may not claim more than it has.
    if (length > expansion * std::int64_t{packedLength}) {
        invalidFormat("PSP");
    }
    std::vector<std::uint8_t>& plane = planes[slot];
    // Sized first, because both decoders take the plane's size as the amount to produce.
    plane.resize(length);
    if (attributes.compression == None) {
        if (packed.size() != length) {
            invalidFormat("PSP");
        }
        std::copy(packed.begin(), packed.end(), plane.begin());
    } else if (attributes.compression == RunLength) {
        unpackRuns(packed, plane);
    } else {
        inflateAll(packed, plane);
    }
}

// A layer's channels drawn at its place on a white picture of the image's size; nothing for an
// empty layer.
std::unique_ptr<Raster> readLayer(ByteReader& layer, const Attributes& attributes,
                                  Palette& palette) {
    const std::uint32_t infoSize = layer.u32le();
    // The size counts from its own field, which has just been read, hence the 4 taken back. The
    // seek below then passes any fields that are not read here.
    const std::size_t infoStart = layer.position() - 4;
    layer.skip(layer.u16le());  // name
    layer.u8();                 // layer type
    const std::int32_t left = layer.i32le(), top = layer.i32le();
    const std::int32_t right = layer.i32le(), bottom = layer.i32le();
    layer.seek(infoStart + infoSize);
    const std::uint32_t bitmapInfoSize = layer.u32le();
    // This size also includes its own four bytes; a value below 4 would wrap round in the unsigned
    // subtraction.
    layer.skip(bitmapInfoSize < 4 ? 0 : bitmapInfoSize - 4);
    // Widened before subtracting, as the distance between two 32-bit edges may not fit in 32 bits.
    // Right and bottom are exclusive: edges 10 and 15 give a width of 5.
    const std::int64_t w = std::int64_t{right} - left;
    const std::int64_t h = std::int64_t{bottom} - top;
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    checkImageSize(w, h);

    // The layer's planes (each of its rows' bytes) and the picture they are drawn on.
    const bool colour = attributes.colour();
    const std::int64_t pictureW = attributes.width, pictureH = attributes.height;
    // Reserved before the planes and the raster are allocated: the planes' bytes, three bytes for
    // each picture pixel and eight for each picture row. The second figure is for what remains
    // once the planes are gone.
    MemoryReservation memory = reserveDecoding(
        (colour ? 3 : 1) * attributes.rowBytes(w) * h + 3 * pictureW * pictureH + 8 * pictureH,
        keptDecodingBytes(pictureW, pictureH, 3));
    std::vector<std::uint8_t> planes[3];
    while (layer.remaining() > 0) {
        const BlockHeader block = readBlockHeader(layer);
        // Taking the whole block moves `layer` on to the next one, so readChannel may return early
        // or leave bytes unread.
        ByteReader channel(layer.take(block.length), "PSP");
        if (block.id == Channel) {
            readChannel(channel, attributes, w, h, planes);
        }
    }
    // A channel that was read has at least one byte, since w and h are positive, so an empty plane
    // is a missing channel.
    for (int c = 0; c < (colour ? 3 : 1); ++c) {
        if (planes[c].empty()) {
            invalidFormat("PSP");
        }
    }
    // Any byte may occur as a pixel, so a short palette is filled up with black to keep the lookup
    // below in range. The palette is the caller's own, and the filled one ends up on the raster.
    if (!colour && !attributes.grey && palette.size() < 256) {
        palette.resize(256, Rgb{0, 0, 0});
    }
    const std::int64_t rowBytes = attributes.rowBytes(w);
    auto raster = std::make_unique<Raster>(attributes.width, attributes.height);
    for (std::int64_t y = 0; y < h; ++y) {
        // A layer may reach past the page on any side, and what lies outside is dropped: with a
        // top of -3 its first three rows are skipped.
        const std::int64_t py = top + y;
        if (py < 0 || py >= attributes.height) {
            continue;
        }
        std::uint8_t* row = raster->scanLine(static_cast<std::int32_t>(py));
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int64_t px = left + x;
            if (px < 0 || px >= attributes.width) {
                continue;
            }
            // Steps by stored row, padding included: with w = 5 uncompressed, pixel 2 of row 1 is
            // at 8 + 2 = 10.
            const auto i = static_cast<std::size_t>(y * rowBytes + x);
            Rgb c;
            if (colour) {
                c = {planes[0][i], planes[1][i], planes[2][i]};
            } else if (attributes.grey) {
                c = {planes[0][i], planes[0][i], planes[0][i]};
            } else {
                c = palette[planes[0][i]];
            }
            // Raster rows hold blue, green, red.
            row[3 * px] = c.b;
            row[3 * px + 1] = c.g;
            row[3 * px + 2] = c.r;
        }
    }
    for (std::vector<std::uint8_t>& plane : planes) {
        // Swapping with an empty vector gives the storage back, which clear() need not do; the
        // planes have to be gone before the reservation is handed on with the raster alone.
        std::vector<std::uint8_t>().swap(plane);
    }
    return holding(std::move(raster), std::move(memory), 3);
}

// The first layer with pixels in a layer bank.
std::unique_ptr<Raster> readLayerBank(ByteReader& body, const Attributes& attributes,
                                      Palette& palette) {
    if (attributes.width == 0) {
        invalidFormat("PSP");  // layers before the image attributes
    }
    while (body.remaining() > 0) {
        const BlockHeader block = readBlockHeader(body);
        ByteReader layer(body.take(block.length), "PSP");
        if (block.id != Layer) {
            continue;
        }
        // An empty layer gives null and the search goes on with the next one.
        if (auto raster = readLayer(layer, attributes, palette)) {
            return raster;
        }
    }
    return nullptr;
}

}  // namespace

// Walks the top-level blocks until one layer has been drawn. The image block must come before the
// layer bank, and so must the colours of a palette image, because readLayer looks pixels up while
// it draws.
std::unique_ptr<Picture> readPaintShopPro(Bytes bytes) {
    ByteReader in(bytes, "PSP");
    const Bytes signature = in.take(32);
    if (std::memcmp(signature.data(), kSignature, sizeof kSignature - 1) != 0) {
        invalidFormat("PSP");
    }
    const std::uint16_t major = in.u16le();
    in.u16le();
    if (major < 4) {
        invalidFormat("PSP");
    }

    Attributes attributes;
    Palette palette;
    std::unique_ptr<Raster> raster;
    while (in.remaining() > 0 && !raster) {
        const BlockHeader block = readBlockHeader(in);
        ByteReader body(in.take(block.length), "PSP");
        if (block.id == ImageBlock) {
            attributes = readImageBlock(body);
        } else if (block.id == ColourBlock) {
            const Palette more = readColourBlock(body);
            // Several colour blocks add up, in file order.
            palette.insert(palette.end(), more.begin(), more.end());
        } else if (block.id == LayerBank) {
            raster = readLayerBank(body, attributes, palette);
        }
    }
    if (!raster) {
        invalidFormat("PSP");
    }
    // The pixels are already in full colour by now; the palette goes along only for images that
    // had one.
    if (attributes.depth == 8 && !attributes.grey) {
        raster->setPalette(std::move(palette));
    }
    return raster;
}

}  // namespace quorlen
