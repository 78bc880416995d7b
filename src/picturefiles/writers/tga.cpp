#include <cstring>

#include "picturefiles/writers/writers.h"

namespace quorlen {
namespace {

bool samePixel(const std::uint8_t* a, const std::uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

// Run-length encoded true colour, top row first; every row is encoded by itself.
void writeTga(const Raster& picture, ByteSink& sink) {
    FileBytes out;
    const std::int32_t w = picture.width();
    const std::int32_t h = picture.height();
    put8(out, 0);     // no identification field
    put8(out, 0);     // no colour map
    put8(out, 10);    // run-length encoded true colour
    put16(out, 0);    // first colour-map entry
    put16(out, 256);  // colour-map length and entry size, as the format's readers expect them
    put8(out, 24);
    put16(out, 0);  // origin
    put16(out, 0);
    put16(out, static_cast<unsigned>(w));
    put16(out, static_cast<unsigned>(h));
    put8(out, 24);
    put8(out, 0x20);  // top row first
    for (std::int32_t y = 0; y < h; ++y) {
        sink.write(out.data(), out.size());
        out.clear();
        const std::uint8_t* row = picture.scanLine(y);
        std::int32_t x = 0;
        while (x < w) {
            const std::uint8_t* p = row + 3 * x;
            if (x + 1 < w && samePixel(p, p + 3)) {
                std::int32_t count = 1;
                while (x + count < w && count < 128 && samePixel(p, row + 3 * (x + count))) {
                    ++count;
                }
                put8(out, static_cast<unsigned>(count - 1 + 128));
                out.insert(out.end(), p, p + 3);
                x += count;
            } else {
                std::int32_t count = 1;
                while (x + count < w && count < 128 &&
                       !(x + count + 1 < w &&
                         samePixel(row + 3 * (x + count), row + 3 * (x + count + 1)))) {
                    ++count;
                }
                put8(out, static_cast<unsigned>(count - 1));
                out.insert(out.end(), p, p + 3 * count);
                x += count;
            }
        }
    }
    sink.write(out.data(), out.size());
}

}  // namespace quorlen
