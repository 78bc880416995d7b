#include "picturefiles/writers/writers.h"

namespace quorlen {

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

void appendDibRows(FileBytes& out, const Raster& picture) {
    const auto stride = static_cast<std::size_t>(Raster::strideFor(picture.width()));
    for (std::int32_t y = picture.height() - 1; y >= 0; --y) {
        const std::uint8_t* row = picture.scanLine(y);
        out.insert(out.end(), row, row + 3 * static_cast<std::size_t>(picture.width()));
        out.resize(out.size() + stride - 3 * static_cast<std::size_t>(picture.width()), 0);
    }
}

FileBytes writeBmp(const Raster& picture) {
    FileBytes out;
    const std::uint32_t rows = dibRowsSize(picture);
    out.reserve(54 + rows);
    put8(out, 'B');
    put8(out, 'M');
    put32(out, 54 + rows);
    put32(out, 0);
    put32(out, 54);
    appendDibHeader(out, picture);
    appendDibRows(out, picture);
    return out;
}

}  // namespace quorlen
