// Enhanced Metafile output: a header whose frame is the picture's size at the screen's
// millimetres per pixel, one bitmap record drawing the picture at 0, 0 at its own size, and the
// end record.
#include <cmath>
#include <cstring>

#include "picturefiles/writers/writers.h"

namespace quorlen {
namespace {

constexpr std::uint32_t kHeader = 1, kEof = 14, kStretchDIBits = 81, kTransparentBlt = 116;
constexpr std::uint32_t kSourceCopy = 0x00CC0020;

std::uint32_t colorRef(Rgb c) {
    return std::uint32_t{c.r} | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16);
}

void bounds(FileBytes& out, const Raster& picture) {
    put32(out, 0);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(picture.width() - 1));
    put32(out, static_cast<std::uint32_t>(picture.height() - 1));
}

}  // namespace

void writeEmf(const Raster& picture, const ScreenMetrics& screen, ByteSink& sink) {
    const std::int32_t w = picture.width();
    const std::int32_t h = picture.height();
    const double mmPerPixelX =
        screen.widthPx > 0 && screen.widthMm > 0 ? screen.widthMm / screen.widthPx : 25.4 / 96;
    const double mmPerPixelY =
        screen.heightPx > 0 && screen.heightMm > 0 ? screen.heightMm / screen.heightPx : 25.4 / 96;

    FileBytes bitmap;
    const std::uint32_t rows = dibRowsSize(picture);
    const bool transparent = picture.transparent();
    // The bitmap record, its fields first; the bitmap info and rows follow them.
    const std::uint32_t fieldsSize = transparent ? 108 : 80;
    put32(bitmap, transparent ? kTransparentBlt : kStretchDIBits);
    put32(bitmap, fieldsSize + 40 + rows);
    bounds(bitmap, picture);
    if (transparent) {
        put32(bitmap, 0);  // destination
        put32(bitmap, 0);
        put32(bitmap, static_cast<std::uint32_t>(w));
        put32(bitmap, static_cast<std::uint32_t>(h));
        put32(bitmap, colorRef(picture.transparentColour()));  // the colour left out
        put32(bitmap, 0);                                      // source origin
        put32(bitmap, 0);
        const float identity[6] = {1, 0, 0, 1, 0, 0};
        for (float f : identity) {
            std::uint32_t bits;
            static_assert(sizeof bits == sizeof f);
            std::memcpy(&bits, &f, sizeof bits);
            put32(bitmap, bits);
        }
        put32(bitmap, 0);  // background colour
        put32(bitmap, 0);  // colours are RGB values
        put32(bitmap, fieldsSize);
        put32(bitmap, 40);
        put32(bitmap, fieldsSize + 40);
        put32(bitmap, rows);
        put32(bitmap, static_cast<std::uint32_t>(w));
        put32(bitmap, static_cast<std::uint32_t>(h));
    } else {
        put32(bitmap, 0);  // destination
        put32(bitmap, 0);
        put32(bitmap, 0);  // source rectangle
        put32(bitmap, 0);
        put32(bitmap, static_cast<std::uint32_t>(w));
        put32(bitmap, static_cast<std::uint32_t>(h));
        put32(bitmap, fieldsSize);
        put32(bitmap, 40);
        put32(bitmap, fieldsSize + 40);
        put32(bitmap, rows);
        put32(bitmap, 0);  // colours are RGB values
        put32(bitmap, kSourceCopy);
        put32(bitmap, static_cast<std::uint32_t>(w));
        put32(bitmap, static_cast<std::uint32_t>(h));
    }
    appendDibHeader(bitmap, picture);

    FileBytes end;
    put32(end, kEof);
    put32(end, 20);
    put32(end, 0);  // no palette
    put32(end, 16);
    put32(end, 20);

    FileBytes out;
    constexpr std::uint32_t headerSize = 88;
    put32(out, kHeader);
    put32(out, headerSize);
    bounds(out, picture);
    put32(out, 0);  // frame, in hundredths of a millimetre
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(std::lround(w * mmPerPixelX * 100)));
    put32(out, static_cast<std::uint32_t>(std::lround(h * mmPerPixelY * 100)));
    put32(out, 0x464D4520);  // " EMF"
    put32(out, 0x10000);
    put32(out, static_cast<std::uint32_t>(headerSize + bitmap.size() + rows + end.size()));
    put32(out, 3);  // records
    put16(out, 1);  // handles, the first reserved
    put16(out, 0);
    put32(out, 0);  // no description
    put32(out, 0);
    put32(out, 0);  // no palette
    put32(out, static_cast<std::uint32_t>(screen.widthPx));
    put32(out, static_cast<std::uint32_t>(screen.heightPx));
    put32(out, static_cast<std::uint32_t>(std::lround(screen.widthMm)));
    put32(out, static_cast<std::uint32_t>(std::lround(screen.heightMm)));
    sink.write(out.data(), out.size());
    sink.write(bitmap.data(), bitmap.size());
    writeDibRows(sink, picture);
    sink.write(end.data(), end.size());
}

}  // namespace quorlen
