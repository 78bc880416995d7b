/*
 * Writes a raster as an uncompressed 24-bit BMP: file header, info header, pixel rows. writeEmf
 * builds its bitmap record from the same three helpers.
 */
#include <algorithm>

#include "picturefiles/writers/writers.h"

namespace quorlen {

// Headers store this ahead of the rows, so it must equal the bytes writeDibRows sends.
std::uint32_t dibRowsSize(const Raster& picture) {
    return static_cast<std::uint32_t>(Raster::strideFor(picture.width()) * picture.height());
}

void appendDibHeader(FileBytes& out, const Raster& picture) {
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(picture.width()));
    put32(out, static_cast<std::uint32_t>(picture.height()));
    put16(out, 1);   // planes
    put16(out, 24);  // bits a pixel
    put32(out, 0);   // uncompressed
    put32(out, dibRowsSize(picture));
    put32(out, 3780);  // 96 pixels an inch, in pixels a metre
    put32(out, 3780);
    put32(out, 0);  // no colour table
    put32(out, 0);
}

void writeDibRows(ByteSink& out, const Raster& picture) {
    const auto stride = static_cast<std::size_t>(Raster::strideFor(picture.width()));
    // Only the first 3 * width bytes are ever overwritten, so the padding stays zero.
    FileBytes row(stride, 0);
    const std::size_t used = 3 * static_cast<std::size_t>(picture.width());
    // A positive height in the header means bottom row first.
    for (std::int32_t y = picture.height() - 1; y >= 0; --y) {
        std::copy_n(picture.scanLine(y), used, row.begin());
        out.write(row.data(), row.size());
    }
}

void writeBmp(const Raster& picture, ByteSink& out) {
    FileBytes header;
    const std::uint32_t rows = dibRowsSize(picture);
    put8(header, 'B');
    put8(header, 'M');
    // 14 bytes of file header and 40 of info header precede the pixels: 24 bytes of rows give 78.
    put32(header, 54 + rows);
    put32(header, 0);
    put32(header, 54);
    appendDibHeader(header, picture);
    out.write(header.data(), header.size());
    writeDibRows(out, picture);
}

}  // namespace quorlen
