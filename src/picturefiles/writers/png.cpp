/*
 * Codes a raster as an RGB PNG row by row, and a picture with alpha through libpng's simplified
 * interface. In the first case the bytes reach the caller's sink as libpng makes them. An
 * exception from the sink is parked in a shared Output, libpng is left by its own error jump, and
 * the exception is raised again outside. In the second case the whole file is built in memory
 * before the sink sees any of it.
 */
#include <png.h>

#include <csetjmp>
#include <exception>
#include <string>
#include <vector>

#include "picturefiles/rgbapicture.h"
#include "picturefiles/writers/writers.h"
#include "raster/error.h"

namespace quorlen {
namespace {

struct Output {
    ByteSink* sink;
    std::exception_ptr failure;  // the sink's error, raised again once out of libpng
};

// png_error does not return. It is called after the handler has ended, because a jump out of the
// catch block would skip the release of the caught exception.
void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    try {
        out->sink->write(data, size);
    } catch (...) {
        out->failure = std::current_exception();  // no C++ exception may cross libpng's frames
    }
    if (out->failure) {
        png_error(png, "write failed");
    }
}

// With a null pointer in its place, libpng would use its default flush, which takes the I/O
// pointer for a FILE.
void flush(png_structp) {}

// Kept free of objects with destructors: libpng leaves it through longjmp on errors.
bool encode(const Raster* picture, png_uint_32 pixelsPerMetre, Output* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Every later libpng error lands here. Both pointers are set before setjmp and not changed
    // until the final release, so they are still valid after the jump.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append, flush);
    // Each IDAT holds exactly one full compression buffer; only the last is shorter.
    png_set_compression_buffer_size(png, 65535);
    png_set_compression_level(png, 8);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture->width()),
                 static_cast<png_uint_32>(picture->height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // The key goes in after IHDR, and before png_write_info, which writes the chunk out. It is
    // given as red, green, blue whatever the byte order of the rows.
    if (picture->transparent()) {
        const Rgb key = picture->transparentColour();
        png_color_16 colour{};
        colour.red = key.r;
        colour.green = key.g;
        colour.blue = key.b;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (pixelsPerMetre > 0) {
        png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    // Affects only the row data, which the raster holds as blue, green, red.
    png_set_bgr(png);
    for (std::int32_t y = 0; y < picture->height(); ++y) {
        png_write_row(png, const_cast<png_bytep>(picture->scanLine(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// A resolution of 96 becomes (960000 + 127) / 254 = 3780 pixels per metre; the long long factor
// keeps the product from overflowing. A resolution of zero or less leaves the pHYs chunk out.
void writePng(const Raster& picture, ByteSink& sink, std::int32_t resolution) {
    Output out{&sink, nullptr};
    // Dots per inch as pixels per metre, rounded.
    const auto perMetre =
        static_cast<png_uint_32>(resolution > 0 ? (resolution * 10000LL + 127) / 254 : 0);
    if (picture.empty() || !encode(&picture, perMetre, &out)) {
        if (out.failure) {
            std::rethrow_exception(out.failure);
        }
        throw Error("PNG image encoding failed");
    }
}

void writePngWithAlpha(const RgbaPicture& picture, ByteSink& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_BGRA;
    const png_int_32 stride = 4 * picture.width();
    png_alloc_size_t size = 0;
    // The first pass only finds the size for the buffer; the second writes the file and sets the
    // size to the bytes used.
    if (png_image_write_get_memory_size(image, size, 0, picture.row(0), stride, nullptr) == 0) {
        throw Error("PNG writing failed");
    }
    std::vector<std::uint8_t> bytes(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.row(0), stride,
                                  nullptr) == 0) {
        throw Error("PNG writing failed");
    }
    out.write(bytes.data(), size);
}

}  // namespace quorlen
