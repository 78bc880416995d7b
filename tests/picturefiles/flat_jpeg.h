/*
 * Builds a small JPEG in memory from a description of its size, colour, quality, coding and
 * optional colour profile. One row of pixels is filled once and handed to the compressor for every
 * line, and the finished bytes are returned as a string.
 */
#pragma once

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/colour.h"

namespace quorlen::testing_support {

struct FlatJpeg {
    int width = 64;
    int height = 64;
    Rgb colour{128, 128, 128};
    int quality = 75;
    bool arithmetic = false;               // arithmetic instead of Huffman coding
    std::vector<std::uint8_t> iccProfile;  // written as APP2 markers when not empty
};

// The bytes of a JPEG file of one colour, written with libjpeg.
inline std::string encodeFlatJpeg(const FlatJpeg& picture) {
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(picture.width));
    for (std::size_t i = 0; i < row.size(); i += 3) {
        row[i] = picture.colour.r;
        row[i + 1] = picture.colour.g;
        row[i + 2] = picture.colour.b;
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The standard error handler ends the process on a fatal libjpeg error, so no failure is
    // returned to the caller.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // Starting from null and 0, libjpeg allocates the buffer itself and may replace it as it
    // grows.
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, picture.quality, TRUE);
    // Set after jpeg_set_defaults, which would otherwise reset it.
    cinfo.arith_code = picture.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    // Markers must come after the start of compression and before the first scanline.
    if (!picture.iccProfile.empty()) {
        jpeg_write_icc_profile(&cinfo, picture.iccProfile.data(),
                               static_cast<unsigned>(picture.iccProfile.size()));
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The pointer and size are final only after jpeg_finish_compress; destroying the compressor
    // leaves the buffer to be freed here.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::free(data);
    return bytes;
}

}  // namespace quorlen::testing_support
