// Autodesk Animator cels and pictures: a 32-byte header (magic 0x9119), a 256-colour palette of
// six-bit values and one byte a pixel.
#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {

std::unique_ptr<Picture> readAutodeskCel(Bytes bytes) {
    ByteReader in(bytes, "CEL");
    if (in.u16le() != 0x9119) {
        invalidFormat("CEL");
    }
    const std::uint16_t width = in.u16le();
    const std::uint16_t height = in.u16le();
    in.skip(4);  // position on the screen
    const std::uint8_t depth = in.u8();
    const std::uint8_t compression = in.u8();
    in.skip(4 + 16);  // data size, reserved
    if (depth != 8 || compression != 0 || width == 0 || height == 0) {
        invalidFormat("CEL");
    }
    checkImageSize(width, height);
    const Bytes colours = in.take(768);
    const Bytes pixels = in.take(std::size_t{width} * height);

    // Six-bit entries are widened to eight bits; a palette already in eight bits is kept.
    bool sixBit = true;
    for (const std::uint8_t c : colours) {
        sixBit = sixBit && c < 64;
    }
    Palette palette(256);
    for (std::size_t i = 0; i < 256; ++i) {
        auto widen = [sixBit](std::uint8_t v) {
            return sixBit ? static_cast<std::uint8_t>((v << 2) | (v >> 4)) : v;
        };
        palette[i] = {widen(colours[3 * i]), widen(colours[3 * i + 1]), widen(colours[3 * i + 2])};
    }
    MemoryReservation memory = reserveDecoding(0, keptDecodingBytes(width, height, 3));
    auto raster = std::make_unique<Raster>(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = raster->scanLine(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const Rgb c = palette[pixels[std::size_t{width} * static_cast<std::size_t>(y) +
                                         static_cast<std::size_t>(x)]];
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
    raster->setPalette(std::move(palette));
    return holding(std::move(raster), std::move(memory), 3);
}

}  // namespace quorlen
