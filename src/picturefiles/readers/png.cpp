#include <png.h>

#include "picturefiles/readers/readers.h"
#include "picturefiles/rgbapicture.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {

std::unique_ptr<Picture> readPng(Bytes bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    struct Release {
        png_image* image;
        ~Release() { png_image_free(image); }
    } release{&image};

    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        invalidFormat("PNG");
    }
    checkImageSize(image.width, image.height);
    // A transparent colour (tRNS) or an alpha channel both show up as alpha.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const auto w = static_cast<std::int32_t>(image.width);
    const auto h = static_cast<std::int32_t>(image.height);
    if (alpha) {
        auto picture = std::make_unique<RgbaPicture>(w, h);
        if (png_image_finish_read(&image, nullptr, picture->row(0), 4 * w, nullptr) == 0) {
            invalidFormat("PNG");
        }
        // An alpha channel whose pixels are all opaque leaves the picture opaque, as with the
        // other formats that carry alpha.
        picture->setTransparent(picture->hasTransparentPixels());
        return picture;
    }
    auto raster = std::make_unique<Raster>(w, h);
    if (png_image_finish_read(&image, nullptr, raster->bits(),
                              static_cast<png_int_32>(raster->stride()), nullptr) == 0) {
        invalidFormat("PNG");
    }
    return raster;
}

}  // namespace quorlen
