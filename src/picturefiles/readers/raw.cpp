// Camera raw photographs with LibRaw. A contact sheet wants what the camera showed: the largest
// embedded JPEG preview, decoded at a reduced size by our JPEG reader, when it is large enough
// for the size asked for; otherwise LibRaw's half-size decoding. The camera's flip gives the
// orientation.
#include <libraw/libraw.h>

#include <memory>
#include <vector>

#include "picturefiles/jpegpicture.h"
#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

struct Closer {
    void operator()(libraw_data_t* data) const { libraw_close(data); }
};
struct ImageFreer {
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};

// LibRaw's flip (bit 0 mirrors across, bit 1 down, bit 2 swaps the axes) as an EXIF
// orientation.
int orientationOf(int flip) {
    constexpr int kExif[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? kExif[flip] : 1;
}

// LibRaw gives an orientation of 0, or none it knows, the flip of 8; where the file records its
// orientation in TIFF form, that tells them apart, as the JPEG path reads them (upright).
int orientationOf(const libraw_data_t& raw, Bytes bytes) {
    const int orientation = orientationOf(raw.sizes.flip);
    const bool tiff = bytes.size() >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I') ||
                                            (bytes[0] == 'M' && bytes[1] == 'M'));
    if (orientation != 8 || !tiff) {
        return orientation;
    }
    const auto recorded = recordedExifOrientation(bytes);
    return !recorded || *recorded == 8 ? 8 : 1;
}

// The embedded JPEG preview when it is large enough, else nothing.
std::unique_ptr<Raster> preview(libraw_data_t* raw, std::int32_t minSide) {
    if (libraw_unpack_thumb(raw) != LIBRAW_SUCCESS ||
        raw->thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG || raw->thumbnail.thumb == nullptr ||
        raw->thumbnail.tlength == 0) {
        return nullptr;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(raw->thumbnail.thumb);
    try {
        JpegPicture jpeg(std::vector<std::uint8_t>(data, data + raw->thumbnail.tlength));
        if (std::min(jpeg.fullWidth(), jpeg.fullHeight()) < minSide) {
            return nullptr;
        }
        jpeg.setScale(jpegScaleFor(jpeg.fullWidth(), jpeg.fullHeight(), minSide));
        return jpeg.takeDecoded();
    } catch (const Error&) {
        return nullptr;  // a damaged preview: the raw data may still do
    }
}

std::unique_ptr<Raster> halfSize(libraw_data_t* raw) {
    raw->params.half_size = 1;
    raw->params.user_flip = 0;  // pixels as stored; the orientation is applied by the caller
    raw->params.output_bps = 8;
    raw->params.use_camera_wb = 1;
    if (libraw_unpack(raw) != LIBRAW_SUCCESS || libraw_dcraw_process(raw) != LIBRAW_SUCCESS) {
        invalidFormat("RAW");
    }
    int error = 0;
    const std::unique_ptr<libraw_processed_image_t, ImageFreer> image(
        libraw_dcraw_make_mem_image(raw, &error));
    if (!image || error != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP ||
        image->colors != 3 || image->bits != 8 || image->width == 0 || image->height == 0 ||
        image->data_size < std::size_t{3} * image->width * image->height) {
        invalidFormat("RAW");
    }
    auto raster = std::make_unique<Raster>(image->width, image->height);
    const std::uint8_t* src = image->data;
    for (std::int32_t y = 0; y < raster->height(); ++y) {
        std::uint8_t* row = raster->scanLine(y);
        for (std::int32_t x = 0; x < raster->width(); ++x, src += 3) {
            row[3 * x] = src[2];
            row[3 * x + 1] = src[1];
            row[3 * x + 2] = src[0];
        }
    }
    return raster;
}

}  // namespace

DecodedPhoto decodeRawPhoto(Bytes bytes, std::int32_t minSide) {
    const std::unique_ptr<libraw_data_t, Closer> raw(libraw_init(0));
    if (!raw || bytes.empty() ||
        libraw_open_buffer(raw.get(), const_cast<std::uint8_t*>(bytes.data()), bytes.size()) !=
            LIBRAW_SUCCESS) {
        invalidFormat("RAW");
    }
    checkImageSize(raw->sizes.raw_width, raw->sizes.raw_height);
    const int orientation = orientationOf(*raw, bytes);
    if (auto picture = preview(raw.get(), minSide)) {
        return {std::move(picture), orientation};
    }
    return {halfSize(raw.get()), orientation};
}

std::unique_ptr<Picture> readRaw(Bytes bytes) {
    return decodeRawPhoto(bytes, 0).raster;
}

}  // namespace quorlen
