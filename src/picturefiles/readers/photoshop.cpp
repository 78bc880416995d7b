// The merged image of a Photoshop document: 8 bits a channel, raw or PackBits-compressed,
// in RGB, greyscale, indexed or CMYK colour.
#include <algorithm>
#include <vector>

#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

enum ColourMode : std::uint16_t { Grey = 1, Indexed = 2, RgbMode = 3, Cmyk = 4 };

// Expands one PackBits-compressed row into `out`, which it must fill exactly.
void unpackBits(Bytes packed, std::uint8_t* out, std::size_t length) {
    // A control byte n from 0 to 127 copies the next n + 1 bytes, a negative one repeats the next
    // byte 1 - n times, and -128 does nothing: 2 is followed by three literal bytes, while 254,
    // read as -2, gives three copies of one byte.
    std::size_t in = 0;
    std::size_t done = 0;
    while (done < length) {
        if (in >= packed.size()) {
            invalidFormat("PSD");
        }
        const auto n = static_cast<std::int8_t>(packed[in++]);
        if (n >= 0) {
            const std::size_t count = static_cast<std::size_t>(n) + 1;
            // Both the input left and the room left in the row are checked before copying, so a
            // run may not cross into the next row.
            if (count > packed.size() - in || count > length - done) {
                invalidFormat("PSD");
            }
            std::copy_n(packed.data() + in, count, out + done);
            in += count;
            done += count;
        } else if (n != -128) {
            const std::size_t count = static_cast<std::size_t>(1 - n);
            if (in >= packed.size() || count > length - done) {
                invalidFormat("PSD");
            }
            std::fill_n(out + done, count, packed[in++]);
            done += count;
        }
    }
}

}  // namespace

// The sections follow one another with no index, so each is read or skipped in file order, wanted
// or not: header, colour data, resources, layers, then the compression and the merged planes.
std::unique_ptr<Picture> readPhotoshop(Bytes bytes) {
    ByteReader in(bytes, "PSD");
    if (in.u32be() != 0x38425053 /* 8BPS */ || in.u16be() != 1) {
        invalidFormat("PSD");
    }
    in.skip(6);
    const std::uint16_t channels = in.u16be();
    const std::uint32_t height = in.u32be();
    const std::uint32_t width = in.u32be();
    const std::uint16_t depth = in.u16be();
    const std::uint16_t mode = in.u16be();
    if (channels < 1 || channels > 56 || depth != 8 || width == 0 || height == 0) {
        invalidFormat("PSD");
    }
    // How many planes the colour needs, 0 for a mode that is not read. A file may have more
    // channels than that, such as RGB with a fourth; the extra ones are not decoded.
    const int needed = mode == RgbMode                     ? 3
                       : mode == Cmyk                      ? 4
                       : (mode == Grey || mode == Indexed) ? 1
                                                           : 0;
    if (needed == 0 || channels < needed) {
        invalidFormat("PSD");
    }
    checkImageSize(width, height);

    Palette palette;
    // Taken in every mode, since the next section starts after it; its content matters for indexed
    // colour alone.
    const Bytes colourData = in.take(in.u32be());
    if (mode == Indexed) {
        if (colourData.size() < 768) {
            invalidFormat("PSD");
        }
        // Three tables of 256 bytes, all reds, then all greens, then all blues: colour 5 is made
        // of bytes 5, 261 and 517.
        for (int i = 0; i < 256; ++i) {
            palette.push_back({colourData[static_cast<std::size_t>(i)],
                               colourData[static_cast<std::size_t>(256 + i)],
                               colourData[static_cast<std::size_t>(512 + i)]});
        }
    }
    in.skip(in.u32be());  // image resources
    in.skip(in.u32be());  // layers and masks
    const std::uint16_t compression = in.u16be();
    if (compression > 1) {
        invalidFormat("PSD");
    }

    // The planes we use, each width x height bytes. PackBits packs at most 128 bytes into 2, so
    // a file too short to hold them is refused before anything is allocated.
    const std::size_t planeSize = std::size_t{width} * height;
    const std::size_t packing = compression == 0 ? 1 : 64;
    // For 1000 x 1000 in RGB, 3,000,000 bytes are needed, so a PackBits file must have at least
    // 46,875 left.
    if (planeSize * static_cast<std::size_t>(needed) > in.remaining() * packing) {
        invalidFormat("PSD");
    }
    // The planes, their rows' byte counts and the raster made from them.
    const auto w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);
    // The terms are the needed planes plus three raster bytes for each pixel, two bytes for each
    // entry of the row count table, and eight for each row.
    MemoryReservation memory = reserveDecoding((needed + 3) * w * h + 2 * h * channels + 8 * h,
                                               keptDecodingBytes(w, h, 3));
    std::vector<std::uint8_t> planes(planeSize * static_cast<std::size_t>(needed));
    if (compression == 0) {
        for (int c = 0; c < needed; ++c) {
            // Planes are stored whole, one after another, with the colour planes first, so reading
            // stops after the last one needed.
            const Bytes plane = in.take(planeSize);
            std::copy(plane.begin(), plane.end(),
                      planes.begin() + static_cast<std::ptrdiff_t>(planeSize * c));
        }
    } else {
        // Row byte counts come for every row of every channel, then the rows in that order.
        const std::size_t rows = std::size_t{height} * channels;
        // The table covers the channels that are not decoded too, because the first row starts
        // only after all of it: 10 rows of 4 channels make 40 counts, or 80 bytes.
        std::vector<std::uint16_t> counts(rows);
        for (auto& count : counts) {
            count = in.u16be();
        }
        for (int c = 0; c < needed; ++c) {
            for (std::uint32_t y = 0; y < height; ++y) {
                const std::uint16_t count = counts[static_cast<std::size_t>(c) * height + y];
                // The stated count, not what unpackBits consumed, decides where the next row
                // starts.
                unpackBits(in.take(count), planes.data() + planeSize * c + std::size_t{width} * y,
                           width);
            }
        }
    }

    auto raster = std::make_unique<Raster>(static_cast<std::int32_t>(width),
                                           static_cast<std::int32_t>(height));
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = raster->scanLine(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t i = std::size_t{width} * y + x;
            auto plane = [&](std::size_t c) { return planes[planeSize * c + i]; };
            std::uint8_t r, g, b;
            switch (mode) {
                case RgbMode:
                    r = plane(0), g = plane(1), b = plane(2);
                    break;
                case Cmyk: {
                    // Stored as 255 for no ink.
                    const unsigned k = plane(3);
                    // With 255 meaning no ink, colour and black multiply as shares of light, and
                    // the 127 rounds to the nearest: 200 with a black of 128 gives (25600 + 127) /
                    // 255 = 100.
                    r = static_cast<std::uint8_t>((plane(0) * k + 127) / 255);
                    g = static_cast<std::uint8_t>((plane(1) * k + 127) / 255);
                    b = static_cast<std::uint8_t>((plane(2) * k + 127) / 255);
                    break;
                }
                case Indexed: {
                    // In range for any byte, as the palette has exactly 256 entries in this mode.
                    const Rgb c = palette[plane(0)];
                    r = c.r, g = c.g, b = c.b;
                    break;
                }
                // Only greyscale gets here; other modes were refused when `needed` came out as 0.
                default:
                    r = g = b = plane(0);
                    break;
            }
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    // Empty except for indexed images.
    raster->setPalette(std::move(palette));
    // Frees the planes before the reservation passes to the raster, which accounts for its own
    // three bytes a pixel.
    std::vector<std::uint8_t>().swap(planes);
    return holding(std::move(raster), std::move(memory), 3);
}

}  // namespace quorlen
