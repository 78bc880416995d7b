#pragma once

// The encoders behind SaveGraphicToFile. Each turns a raster into the complete bytes of a file;
// the caller writes them safely.

#include <cstdint>
#include <vector>

#include "raster/raster.h"
#include "raster/screen.h"

namespace quorlen {

using FileBytes = std::vector<std::uint8_t>;

FileBytes writeBmp(const Raster& picture);
FileBytes writeJp2(const Raster& picture);
FileBytes writeTga(const Raster& picture);
FileBytes writeJpeg(const Raster& picture);
FileBytes writePng(const Raster& picture);
FileBytes writeGif(const Raster& picture);
FileBytes writeEmf(const Raster& picture, const ScreenMetrics& screen);

// The JPEG 2000 layer's compression ratio for a picture of w x h with k components at quality
// q, in single precision.
float jp2CompressionRatio(std::int32_t w, std::int32_t h, int k = 3, int q = 90);

// Little-endian appending, shared by the writers that lay out their own bytes.
inline void put8(FileBytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void put16(FileBytes& out, unsigned v) {
    put8(out, v & 0xFF);
    put8(out, (v >> 8) & 0xFF);
}
inline void put32(FileBytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void put32be(FileBytes& out, std::uint32_t v) {
    put8(out, v >> 24);
    put8(out, (v >> 16) & 0xFF);
    put8(out, (v >> 8) & 0xFF);
    put8(out, v & 0xFF);
}

// A bottom-up 24-bit BITMAPINFOHEADER (40 bytes) and the rows, as BMP files and metafiles hold
// them.
void appendDibHeader(FileBytes& out, const Raster& picture);
void appendDibRows(FileBytes& out, const Raster& picture);
std::uint32_t dibRowsSize(const Raster& picture);

}  // namespace quorlen
