// JPEG XL photographs with libjxl: the first frame in 8 bits, pixels as stored with the
// orientation from the codestream header; colour taken to sRGB unless it is sRGB already.
#include <jxl/decode.h>

#include <memory>
#include <vector>

#include "picturefiles/colourprofile.h"
#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

struct DecoderFreer {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

bool isSrgb(const JxlColorEncoding& c) {
    return c.color_space == JXL_COLOR_SPACE_RGB && c.white_point == JXL_WHITE_POINT_D65 &&
           c.primaries == JXL_PRIMARIES_SRGB && c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// The profile of the decoded pixels; empty when they are sRGB.
std::vector<std::uint8_t> dataProfile(const JxlDecoder* decoder, const JxlPixelFormat& format) {
    JxlColorEncoding encoding{};
    if (JxlDecoderGetColorAsEncodedProfile(decoder, &format, JXL_COLOR_PROFILE_TARGET_DATA,
                                           &encoding) == JXL_DEC_SUCCESS &&
        isSrgb(encoding)) {
        return {};
    }
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, &format, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0 || size > limits().maxColourProfileBytes) {
        return {};
    }
    std::vector<std::uint8_t> profile(size);
    if (JxlDecoderGetColorAsICCProfile(decoder, &format, JXL_COLOR_PROFILE_TARGET_DATA,
                                       profile.data(), size) != JXL_DEC_SUCCESS) {
        return {};
    }
    return profile;
}

}  // namespace

DecodedPhoto decodeJxlPhoto(Bytes bytes, std::int32_t /*minSide*/) {
    const std::unique_ptr<JxlDecoder, DecoderFreer> decoder(JxlDecoderCreate(nullptr));
    if (!decoder ||
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                                     JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        invalidFormat("JPEG XL");
    }
    JxlDecoderCloseInput(decoder.get());

    // Rows of the raster are padded to four bytes, as the decoder's alignment gives them.
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
    JxlBasicInfo info{};
    std::unique_ptr<Raster> raster;
    std::vector<std::uint8_t> profile;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) {
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
                invalidFormat("JPEG XL");
            }
            checkImageSize(info.xsize, info.ysize);
        } else if (status == JXL_DEC_COLOR_ENCODING) {
            profile = dataProfile(decoder.get(), format);
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            if (info.xsize == 0 || info.ysize == 0) {
                invalidFormat("JPEG XL");
            }
            raster = std::make_unique<Raster>(static_cast<std::int32_t>(info.xsize),
                                              static_cast<std::int32_t>(info.ysize));
            std::size_t needed = 0;
            const std::size_t have =
                static_cast<std::size_t>(raster->stride()) * static_cast<std::size_t>(info.ysize);
            if (JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS ||
                needed > have ||
                JxlDecoderSetImageOutBuffer(decoder.get(), &format, raster->bits(), have) !=
                    JXL_DEC_SUCCESS) {
                invalidFormat("JPEG XL");
            }
        } else if (status == JXL_DEC_FULL_IMAGE) {
            break;  // the first frame is the picture
        } else {
            invalidFormat("JPEG XL");  // an error, or the data ended before a whole frame
        }
    }
    if (!raster) {
        invalidFormat("JPEG XL");
    }
    for (std::int32_t y = 0; y < raster->height(); ++y) {
        std::uint8_t* row = raster->scanLine(y);
        for (std::int32_t x = 0; x < raster->width(); ++x) {
            std::swap(row[3 * x], row[3 * x + 2]);  // RGB to the raster's BGR
        }
    }
    convertToSrgb(*raster, profile);
    const int orientation = static_cast<int>(info.orientation);
    return {std::move(raster), orientation >= 1 && orientation <= 8 ? orientation : 1};
}

std::unique_ptr<Picture> readJxl(Bytes bytes) {
    return decodeJxlPhoto(bytes, 0).raster;
}

}  // namespace quorlen
