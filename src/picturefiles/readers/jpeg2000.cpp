
/*
 * Decodes a JPEG 2000 file held in memory, boxed or as a bare codestream, into a four-channel
 * 8-bit picture. OpenJPEG pulls the bytes through three callbacks that share one read cursor. The
 * header is read first, so that size, sample count and precision are checked and memory is
 * reserved before any pixel is decoded. Each output pixel is then gathered from the separate
 * component planes, scaled to 8 bits and, for sYCC, turned into RGB.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "picturefiles/openjpeg_handles.h"
#include "picturefiles/readers/readers.h"
#include "picturefiles/rgbapicture.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

constexpr std::uint8_t kJp2Signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                          0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::uint8_t kCodestreamSignature[] = {0xFF, 0x4F, 0xFF, 0x51};

// The callbacks keep position at or below bytes.size(), so the subtractions that work out the
// remaining bytes cannot wrap.
struct Source {
    Bytes bytes;
    std::size_t position = 0;
};

OPJ_SIZE_T readProc(void* buffer, OPJ_SIZE_T size, void* data) {
    auto* s = static_cast<Source*>(data);
    if (s->position >= s->bytes.size()) {
        // OpenJPEG takes -1, not 0, as the end of the stream.
        return static_cast<OPJ_SIZE_T>(-1);
    }
    const std::size_t n = std::min<std::size_t>(size, s->bytes.size() - s->position);
    std::memcpy(buffer, s->bytes.data() + s->position, n);
    s->position += n;
    return n;
}

OPJ_OFF_T skipProc(OPJ_OFF_T count, void* data) {
    auto* s = static_cast<Source*>(data);
    // Comparing with what remains avoids overflow in position + count. A skip past the end fails
    // whole and leaves the cursor where it was.
    if (count < 0 || static_cast<std::uint64_t>(count) > s->bytes.size() - s->position) {
        return -1;
    }
    s->position += static_cast<std::size_t>(count);
    return count;
}

OPJ_BOOL seekProc(OPJ_OFF_T position, void* data) {
    auto* s = static_cast<Source*>(data);
    // Seeking to exactly the end is allowed; the next read then reports the end.
    if (position < 0 || static_cast<std::uint64_t>(position) > s->bytes.size()) {
        return OPJ_FALSE;
    }
    s->position = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

bool startsWith(Bytes bytes, std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin());
}

// A component sample brought to 8 bits, at output pixel (x, y) of a possibly subsampled
// component.
std::uint8_t sample(const opj_image_comp_t& c, std::uint32_t x, std::uint32_t y) {
    // With dx 2 and a plane 3 samples wide, x = 5 reads column 2, and x = 6 would give 3 but is
    // held at 2. The plane must not be empty, or w - 1 wraps; readJpeg2000 checks that first.
    const std::uint32_t cx = std::min(x / std::max(1u, c.dx), c.w - 1);
    const std::uint32_t cy = std::min(y / std::max(1u, c.dy), c.h - 1);
    std::int64_t v = c.data[static_cast<std::size_t>(cy) * c.w + cx];
    if (c.sgnd) {
        // Moves signed samples up to start at zero: at 8 bits, -128 becomes 0 and 127 becomes 255.
        v += std::int64_t{1} << (c.prec - 1);
    }
    if (c.prec > 8) {
        v >>= (c.prec - 8);
    } else if (c.prec < 8) {
        // Stretches to the full range, so that the highest value becomes 255: at 4 bits, 7 gives 7
        // * 255 / 15 = 119.
        v = v * 255 / ((std::int64_t{1} << c.prec) - 1);
    }
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

}  // namespace

std::unique_ptr<Picture> readJpeg2000(Bytes bytes) {
    OPJ_CODEC_FORMAT format;
    if (startsWith(bytes, kJp2Signature)) {
        format = OPJ_CODEC_JP2;
    } else if (startsWith(bytes, kCodestreamSignature)) {
        format = OPJ_CODEC_J2K;
    } else {
        invalidFormat("JPEG 2000");
    }
    Source source{bytes};
    openjpeg::Stream stream(opj_stream_create(1 << 16, OPJ_TRUE));
    openjpeg::Codec codec(opj_create_decompress(format));
    if (!stream || !codec) {
        invalidFormat("JPEG 2000");
    }
    // No free function is passed, because source is a local; declared before the stream, it also
    // outlives it.
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), bytes.size());
    opj_stream_set_read_function(stream.get(), readProc);
    opj_stream_set_skip_function(stream.get(), skipProc);
    opj_stream_set_seek_function(stream.get(), seekProc);
    openjpeg::silence(codec.get());

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) {
        invalidFormat("JPEG 2000");
    }
    opj_image_t* header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header)) {
        invalidFormat("JPEG 2000");
    }
    // Owns the image from here on, so the refusals below release it too.
    openjpeg::Image image(header);
    if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0) {
        invalidFormat("JPEG 2000");
    }
    const std::int64_t w = std::int64_t{image->x1} - image->x0;
    const std::int64_t h = std::int64_t{image->y1} - image->y0;
    checkImageSize(w, h);
    if (w * h * image->numcomps > limits().jpeg2000MaxSamples) {
        throw Error("Picture size " + std::to_string(w) + " x " + std::to_string(h) +
                    " is too large for a JPEG 2000 picture");
    }
    for (std::uint32_t i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t& c = image->comps[i];
        // A precision of 0 would make sample shift by -1 or divide by zero.
        if (c.prec == 0 || c.prec > 31) {
            invalidFormat("JPEG 2000");
        }
    }
    // OpenJPEG keeps every sample in four bytes, with its code blocks' buffers beside them;
    // then the picture.
    MemoryReservation memory =
        reserveDecoding(5 * w * h * image->numcomps + 4 * w * h, keptDecodingBytes(w, h, 4));
    if (!opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get())) {
        invalidFormat("JPEG 2000");
    }
    const std::uint32_t n = image->numcomps;
    for (std::uint32_t i = 0; i < n; ++i) {
        const opj_image_comp_t& c = image->comps[i];
        // Checked only now because the sample planes are filled by decoding.
        if (c.data == nullptr || c.w == 0 || c.h == 0) {
            invalidFormat("JPEG 2000");
        }
    }
    // One component is grey, two are grey and alpha, three are colour, and from four on the fourth
    // is alpha and the rest are ignored.
    const bool colour = n >= 3;
    const bool alpha = n == 2 || n >= 4;
    auto picture =
        std::make_unique<RgbaPicture>(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = picture->row(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t r = sample(image->comps[0], x, y);
            std::uint8_t g = colour ? sample(image->comps[1], x, y) : r;
            std::uint8_t b = colour ? sample(image->comps[2], x, y) : r;
            if (colour && image->color_space == OPJ_CLRSPC_SYCC) {
                // Here r, g and b still hold Y, Cb and Cr, with 128 as zero chroma. Y 100, Cb 128
                // and Cr 228 give red 240, green 29 and blue 100.
                const double yy = r, cb = g - 128.0, cr = b - 128.0;
                r = static_cast<std::uint8_t>(std::clamp(yy + 1.402 * cr, 0.0, 255.0) + 0.5);
                g = static_cast<std::uint8_t>(
                    std::clamp(yy - 0.344136 * cb - 0.714136 * cr, 0.0, 255.0) + 0.5);
                b = static_cast<std::uint8_t>(std::clamp(yy + 1.772 * cb, 0.0, 255.0) + 0.5);
            }
            row[4 * x] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = alpha ? sample(image->comps[colour ? 3 : 1], x, y) : 255;
        }
    }
    picture->setTransparent(alpha && picture->hasTransparentPixels());
    // Frees the decoded planes before the reservation is handed on with the picture.
    image.reset();
    return holding(std::move(picture), std::move(memory), 4);
}

}  // namespace quorlen
