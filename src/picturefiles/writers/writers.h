#pragma once

// The encoders behind SaveGraphicToFile. Each turns a raster into the bytes of a file, handed
// to a sink as they are made; the caller writes them safely.

#include <cstdint>
#include <vector>

#include "picturefiles/bytesink.h"
#include "raster/raster.h"
#include "raster/screen.h"

namespace quorlen {

class RgbaPicture;

using FileBytes = std::vector<std::uint8_t>;

void writeBmp(const Raster& picture, ByteSink& out);
void writeJp2(const Raster& picture, ByteSink& out);
void writeTga(const Raster& picture, ByteSink& out);
// `resolution`: dots per inch recorded in the file (JFIF density, PNG pHYs); 0 records none
// (the JFIF density is then 1 x 1 without unit).
void writeJpeg(const Raster& picture, ByteSink& out, std::int32_t resolution = 0);
void writePng(const Raster& picture, ByteSink& out, std::int32_t resolution = 0);
// A picture with an alpha channel as an RGBA PNG.
void writePngWithAlpha(const RgbaPicture& picture, ByteSink& out);
void writeGif(const Raster& picture, ByteSink& out);
void writeEmf(const Raster& picture, const ScreenMetrics& screen, ByteSink& out);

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
// them; the rows go to the sink one at a time.
void appendDibHeader(FileBytes& out, const Raster& picture);
void writeDibRows(ByteSink& out, const Raster& picture);
std::uint32_t dibRowsSize(const Raster& picture);

}  // namespace quorlen
