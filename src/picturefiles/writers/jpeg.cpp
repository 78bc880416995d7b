#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "picturefiles/jpeg_errors.h"
// clang-format off
#include <jerror.h>
// clang-format on
#include "picturefiles/writers/writers.h"
#include "raster/error.h"

namespace quorlen {
namespace {

struct Encoded {
    unsigned char* data;
    unsigned long size;
};

// Kept free of objects with destructors: the encoder leaves it through longjmp on errors.
// Returns 0 or the library's message number; the encoded bytes are malloc'ed.
int encode(const Raster* picture, int resolution, Encoded* out) {
    jpeg_compress_struct cinfo;
    jpeg::ErrorManager errors;
    jpeg::attach(cinfo.err, errors);
    out->data = nullptr;
    out->size = 0;
    if (setjmp(errors.jump) != 0) {
        const int code = errors.base.msg_code;
        jpeg_destroy_compress(&cinfo);
        std::free(out->data);
        out->data = nullptr;
        return code == 0 ? -1 : code;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out->data, &out->size);
    cinfo.image_width = static_cast<JDIMENSION>(picture->width());
    cinfo.image_height = static_cast<JDIMENSION>(picture->height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);  // YCbCr, 2 x 2 chroma, standard Huffman tables, JFIF
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    // A page for print says how large it is meant to be; a screen page only its aspect.
    cinfo.density_unit = resolution > 0 ? 1 : 0;
    cinfo.X_density = static_cast<UINT16>(resolution > 0 ? resolution : 1);
    cinfo.Y_density = static_cast<UINT16>(resolution > 0 ? resolution : 1);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row[1] = {const_cast<JSAMPROW>(
            picture->scanLine(static_cast<std::int32_t>(cinfo.next_scanline)))};
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

}  // namespace

void writeJpeg(const Raster& picture, ByteSink& sink, std::int32_t resolution) {
    if (picture.empty()) {
        throw Error("JPEG error #" + std::to_string(JERR_EMPTY_IMAGE));
    }
    Encoded encoded{};
    if (const int code = encode(&picture, resolution, &encoded); code != 0) {
        throw Error("JPEG error #" + std::to_string(code));
    }
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(encoded.data, &std::free);
    sink.write(encoded.data, encoded.size);
}

}  // namespace quorlen
