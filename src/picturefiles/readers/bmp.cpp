// Windows bitmaps and Truevision Targa files. GraphicsMagick decodes them, but it scales the
// channels of 16-bit bitmaps without reaching full intensity (white comes out as 247) and takes
// the padding byte of 32-bit files for alpha; those two cases are handled here.
#include <bit>

#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

constexpr std::uint32_t kRgb = 0;        // BI_RGB
constexpr std::uint32_t kBitFields = 3;  // BI_BITFIELDS

struct BitmapHeader {
    std::uint32_t dataOffset;
    std::uint32_t headerSize;
    std::int32_t width;
    std::int32_t height;  // negative for rows stored top-down
    std::uint16_t bitCount;
    std::uint32_t compression;
};

BitmapHeader readHeader(ByteReader& in) {
    BitmapHeader h{};
    in.seek(10);
    h.dataOffset = in.u32le();
    h.headerSize = in.u32le();
    if (h.headerSize < 40) {  // the old OS/2 header has no 16 or 32-bit forms
        return h;
    }
    h.width = in.i32le();
    h.height = in.i32le();
    in.u16le();  // planes
    h.bitCount = in.u16le();
    h.compression = in.u32le();
    return h;
}

// One channel of a 16-bit pixel, scaled to 0-255 exactly (to the nearest).
struct Channel {
    std::uint32_t mask;
    int shift;
    std::uint32_t top;

    explicit Channel(std::uint32_t m)
        : mask(m),
          shift(m == 0 ? 0 : std::countr_zero(m)),
          top(m == 0 ? 0 : m >> std::countr_zero(m)) {}
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (top == 0) {
            return 0;
        }
        const std::uint32_t v = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((v * 255 + top / 2) / top);
    }
};

std::unique_ptr<Picture> readBitmap16(Bytes bytes, ByteReader& in, const BitmapHeader& h) {
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 5-5-5 unless the file says otherwise
    if (h.compression == kBitFields) {
        in.seek(14 + 40);
        for (std::uint32_t& m : masks) {
            m = in.u32le() & 0xFFFF;
        }
        // A mask must be one run of bits.
        for (const std::uint32_t m : masks) {
            if (m != 0 && ((m >> std::countr_zero(m)) & ((m >> std::countr_zero(m)) + 1)) != 0) {
                invalidFormat("BMP");
            }
        }
    }
    const std::int64_t w = h.width;
    const std::int64_t rows = h.height < 0 ? -std::int64_t{h.height} : h.height;
    if (w <= 0 || rows <= 0) {
        invalidFormat("BMP");
    }
    const std::int64_t stride = (w * 16 + 31) / 32 * 4;
    if (!declaredSizeFits(w, rows, bytes.size(), 1) || h.dataOffset > bytes.size() ||
        stride * rows > std::int64_t(bytes.size() - h.dataOffset)) {
        invalidFormat("BMP");
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    MemoryReservation memory = reserveDecoding(0, keptDecodingBytes(w, rows, 3));
    auto raster =
        std::make_unique<Raster>(static_cast<std::int32_t>(w), static_cast<std::int32_t>(rows));
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::int64_t stored = h.height < 0 ? y : rows - 1 - y;
        const std::uint8_t* src = bytes.data() + h.dataOffset + stored * stride;
        std::uint8_t* dst = raster->scanLine(static_cast<std::int32_t>(y));
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint32_t pixel = src[2 * x] | (std::uint32_t{src[2 * x + 1]} << 8);
            dst[3 * x] = blue(pixel);
            dst[3 * x + 1] = green(pixel);
            dst[3 * x + 2] = red(pixel);
        }
    }
    return holding(std::move(raster), std::move(memory), 3);
}

}  // namespace

std::unique_ptr<Picture> readBmp(Bytes bytes) {
    if (bytes.size() >= 34 && bytes[0] == 'B' && bytes[1] == 'M') {
        ByteReader in(bytes, "BMP");
        const BitmapHeader h = readHeader(in);
        if (h.headerSize >= 40 && h.bitCount == 16 &&
            (h.compression == kRgb || h.compression == kBitFields)) {
            return readBitmap16(bytes, in, h);
        }
        // The fourth byte of an uncompressed 32-bit bitmap is padding, zero in most files.
        if (h.headerSize >= 40 && h.bitCount == 32 && h.compression == kRgb) {
            return readWithMagick(bytes, "BMP", "BMP", true);
        }
    }
    return readWithMagick(bytes, "BMP", "BMP");
}

std::unique_ptr<Picture> readTarga(Bytes bytes) {
    // A 32-bit file whose descriptor declares no alpha bits keeps padding in its fourth byte.
    const bool padding = bytes.size() >= 18 && bytes[16] == 32 && (bytes[17] & 0x0F) == 0;
    return readWithMagick(bytes, "TGA", "TGA", padding);
}

}  // namespace quorlen
