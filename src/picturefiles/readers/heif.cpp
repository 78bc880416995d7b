// HEIF, HEIC and AVIF photographs with libheif: the primary image with its transformations
// (rotation, mirroring, cropping) applied, or its thumbnail when that is large enough for the
// size asked for; its colour profile or colour description taken to sRGB.
#include <dav1d/dav1d.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picturefiles/colourprofile.h"
#include "picturefiles/modules.h"
#include "picturefiles/readers/heifbounds.h"
#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/memorybudget.h"
#include "raster/processors.h"
#include "raster/raster.h"
#include "raster/regularfile.h"
#include "raster/resample.h"

// The module's own names for what it offers; the program calls them through its table.
namespace quorlen::heif_module {
namespace {

struct ContextFreer {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleReleaser {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageReleaser {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFreer {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
struct NclxFreer {
    void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};
using Handle = std::unique_ptr<heif_image_handle, HandleReleaser>;

// libheif's own words say why a file is refused ("Unsupported feature: ...").
void check(const heif_error& error) {
    if (error.code != heif_error_Ok) {
        const std::string reason = error.message != nullptr ? error.message : "";
        throw Error(
            "Cannot load image. Invalid or unexpected HEIF image format." +
            (reason.empty() ? std::string() : " " + reason + (reason.ends_with('.') ? "" : ".")));
    }
}

// What a colour description (nclx) says of its pixels: the primaries libheif looked up for its
// code, and the tone curve of its transfer characteristics.
ColourDescription describedColour(const heif_color_profile_nclx& nclx) {
    return ColourDescription{
        {nclx.color_primary_red_x, nclx.color_primary_red_y, nclx.color_primary_green_x,
         nclx.color_primary_green_y, nclx.color_primary_blue_x, nclx.color_primary_blue_y},
        {nclx.color_primary_white_x, nclx.color_primary_white_y},
        toneCurveOfCode(nclx.transfer_characteristics)};
}

// The decoded pixels taken to sRGB from the colour profile or colour description they are in.
void convertColour(Raster& raster, const heif_image_handle* handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        if (size == 0 || size > limits().maxColourProfileBytes) {
            return;
        }
        std::vector<std::uint8_t> profile(size);
        if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) {
            return;
        }
        convertToSrgb(raster, profile);
        return;
    }
    heif_color_profile_nclx* raw = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
    const std::unique_ptr<heif_color_profile_nclx, NclxFreer> nclx(raw);  // even on an error
    if (error.code != heif_error_Ok || !nclx) {
        return;
    }
    convertToSrgb(raster, describedColour(*nclx));
}

struct Thumbnail {
    Handle handle;
    heif_item_id id = 0;
};

// The smallest thumbnail whose shorter side is at least `minSide`, if any.
Thumbnail thumbnailFor(const heif_image_handle* primary, std::int32_t minSide) {
    if (minSide <= 0) {
        return {};
    }
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0 || count > 64) {
        return {};
    }
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    Thumbnail best;
    for (const heif_item_id id : ids) {
        heif_image_handle* raw = nullptr;
        const heif_error error = heif_image_handle_get_thumbnail(primary, id, &raw);
        Handle thumbnail(raw);
        if (error.code != heif_error_Ok || !thumbnail) {
            continue;
        }
        const int side =
            std::min(heif_image_handle_get_width(raw), heif_image_handle_get_height(raw));
        if (side >= minSide &&
            (!best.handle || side < std::min(heif_image_handle_get_width(best.handle.get()),
                                             heif_image_handle_get_height(best.handle.get())))) {
            best = {std::move(thumbnail), id};
        }
    }
    return best;
}

// A limited-range grey sample (16 to 235 at 8 bits, scaled to the depth) or a full-range one
// (0 to the depth's largest) to 8 bits, rounded as the reference decoders round.
std::vector<std::uint8_t> greyLevels(int bits, bool fullRange) {
    const std::int64_t top = (std::int64_t{1} << bits) - 1;
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(top) + 1);
    const std::int64_t scale = std::int64_t{1} << (bits - 8);
    for (std::int64_t v = 0; v <= top; ++v) {
        const std::int64_t low = fullRange ? 0 : 16 * scale;
        const std::int64_t span = fullRange ? top : 219 * scale;
        const std::int64_t level = ((v - low) * 255 * 2 + span) / (2 * span);
        levels[static_cast<std::size_t>(v)] =
            static_cast<std::uint8_t>(std::clamp<std::int64_t>(v < low ? 0 : level, 0, 255));
    }
    return levels;
}

// The range the item's colour description gives, or else its coded stream; limited when
// neither says.
bool fullRange(const heif_image_handle* handle, std::optional<bool> coded) {
    heif_color_profile_nclx* raw = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
    const std::unique_ptr<heif_color_profile_nclx, NclxFreer> nclx(raw);
    if (error.code == heif_error_Ok && nclx) {
        return nclx->full_range_flag != 0;
    }
    return coded.value_or(false);
}

// How the item's samples are to be read, from what the boxes and coded streams say.
struct Ranges {
    bool grey = false;      // a single grey channel, decoded as grey
    bool greyFull = false;  // its range
    bool alphaFull = true;  // the alpha plane's range
};

// A plane of 8 to 16 bit samples through a table of 8-bit levels into every channel of
// `target` (or one of them), row by row.
void putPlane(const heif_image* image, heif_channel channel, const std::vector<std::uint8_t>* table,
              Raster& target, int only = -1) {
    const int w = target.width();
    const int h = target.height();
    const int bits = heif_image_get_bits_per_pixel_range(image, channel);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
    if (plane == nullptr || bits < 1 || bits > 16 || heif_image_get_width(image, channel) < w ||
        heif_image_get_height(image, channel) < h || stride < (bits > 8 ? 2 : 1) * w) {
        invalidFormat("HEIF");
    }
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = plane + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* dst = target.scanLine(y);
        for (int x = 0; x < w; ++x) {
            unsigned v = src[x];
            if (bits > 8) {
                std::uint16_t sample = 0;
                std::memcpy(&sample, src + 2 * x, 2);
                v = std::min<unsigned>(sample, (1u << bits) - 1);
            }
            const std::uint8_t level =
                table != nullptr ? (*table)[v] : static_cast<std::uint8_t>(v);
            for (int c = 0; c < 3; ++c) {
                if (only < 0 || only == c) {
                    dst[3 * x + c] = level;
                }
            }
        }
    }
}

struct Decoded {
    std::unique_ptr<Raster> raster;
    std::unique_ptr<Raster> alpha;
};

// A grey picture: libheif 1.15 gives grey in RGB without expanding a limited range, so the
// samples are taken as they are coded and expanded here, as for colour.
Decoded decodeGrey(const heif_image_handle* handle, heif_decoding_options& options, bool alpha,
                   const Ranges& ranges) {
    options.convert_hdr_to_8bit = 0;
    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(handle, &raw, heif_colorspace_monochrome,
                                               heif_chroma_monochrome, &options);
    const std::unique_ptr<heif_image, ImageReleaser> image(raw);
    check(error);
    const int w = heif_image_get_width(raw, heif_channel_Y);
    const int h = heif_image_get_height(raw, heif_channel_Y);
    checkImageSize(w, h);
    Decoded decoded;
    decoded.raster = std::make_unique<Raster>(w, h);
    const int bits = heif_image_get_bits_per_pixel_range(raw, heif_channel_Y);
    if (bits < 8 || bits > 16) {
        invalidFormat("HEIF");
    }
    const std::vector<std::uint8_t> levels = greyLevels(bits, ranges.greyFull);
    putPlane(raw, heif_channel_Y, &levels, *decoded.raster);
    if (alpha && heif_image_has_channel(raw, heif_channel_Alpha)) {
        decoded.alpha = std::make_unique<Raster>(w, h);
        const int alphaBits = heif_image_get_bits_per_pixel_range(raw, heif_channel_Alpha);
        if (alphaBits < 8 || alphaBits > 16) {
            invalidFormat("HEIF");
        }
        const std::vector<std::uint8_t> opacity = greyLevels(alphaBits, ranges.alphaFull);
        putPlane(raw, heif_channel_Alpha, &opacity, *decoded.alpha);
    }
    return decoded;
}

Decoded decodeColour(const heif_image_handle* handle, heif_decoding_options& options, bool alpha,
                     const Ranges& ranges) {
    options.convert_hdr_to_8bit = 1;
    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(
        handle, &raw, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &options);
    const std::unique_ptr<heif_image, ImageReleaser> image(raw);
    check(error);
    const int w = heif_image_get_width(raw, heif_channel_interleaved);
    const int h = heif_image_get_height(raw, heif_channel_interleaved);
    checkImageSize(w, h);
    const int channels = alpha ? 4 : 3;
    int stride = 0;
    const std::uint8_t* pixels =
        heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    if (pixels == nullptr || w <= 0 || h <= 0 || stride < channels * w) {
        invalidFormat("HEIF");
    }
    // Premultiplied colour is divided out: the page blends the colour by its opacity.
    const bool premultiplied = alpha && heif_image_is_premultiplied_alpha(raw) != 0;
    // A limited-range alpha plane is expanded as grey is; libheif scaled it to 8 bits.
    const std::vector<std::uint8_t> opacityLevels =
        alpha && !ranges.alphaFull ? greyLevels(8, false) : std::vector<std::uint8_t>();
    Decoded decoded;
    decoded.raster = std::make_unique<Raster>(w, h);
    if (alpha) {
        decoded.alpha = std::make_unique<Raster>(w, h);
    }
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* dst = decoded.raster->scanLine(y);
        std::uint8_t* opacity = alpha ? decoded.alpha->scanLine(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = src + channels * x;
            unsigned r = p[0], g = p[1], b = p[2];
            if (alpha) {
                const unsigned a = opacityLevels.empty() ? p[3] : opacityLevels[p[3]];
                if (premultiplied && a > 0 && a < 255) {
                    r = std::min(255u, (r * 255 + a / 2) / a);
                    g = std::min(255u, (g * 255 + a / 2) / a);
                    b = std::min(255u, (b * 255 + a / 2) / a);
                }
                opacity[3 * x] = opacity[3 * x + 1] = opacity[3 * x + 2] =
                    static_cast<std::uint8_t>(a);
            }
            dst[3 * x] = static_cast<std::uint8_t>(b);
            dst[3 * x + 1] = static_cast<std::uint8_t>(g);
            dst[3 * x + 2] = static_cast<std::uint8_t>(r);
        }
    }
    return decoded;
}

Decoded decodeHandle(const heif_image_handle* handle, const Ranges& ranges) {
    checkImageSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    const std::unique_ptr<heif_decoding_options, OptionsFreer> options(
        heif_decoding_options_alloc());
    options->ignore_transformations = 0;
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    Decoded decoded;
    if (ranges.grey) {
        try {
            decoded = decodeGrey(handle, *options, alpha, ranges);
        } catch (const Error&) {
            // libheif converts some grey streams (HEVC's) only to colour: as it gives them.
        }
    }
    if (!decoded.raster) {
        decoded = decodeColour(handle, *options, alpha, ranges);
    }
    if (decoded.alpha && !hasTransparency(*decoded.alpha)) {
        decoded.alpha.reset();  // an opaque alpha plane changes nothing
    }
    convertColour(*decoded.raster, handle);
    return decoded;
}

// ---- AV1 pictures at a reduced size ----
//
// libheif 1.15 turns every AV1 picture into RGB at its full size, which takes several times
// longer than dav1d takes to decode it, and a 12 MP photograph's 36 MB. A cell of a few hundred
// pixels needs neither: a plain AV1 picture (one coded item, shown whole) is decoded with dav1d
// here, and its planes are averaged over blocks of 2 to 32 pixels and converted at that size
// only, with the matrix and range libheif would use, then turned and mirrored as libheif would
// (at any depth, where libheif 1.15 mirrors 8-bit pictures only), as JPEG photographs are
// decoded scaled.

// The block side a picture of w x h is reduced by, a power of two keeping its shorter side at
// least `minSide`; 1 for none.
int reductionFor(int width, int height, std::int32_t minSide) {
    int factor = 1;
    while (minSide > 0 && factor < 32 && std::min(width, height) / (2 * factor) >= minSide) {
        factor *= 2;
    }
    return factor;
}

// Y'CbCr to R'G'B' as libheif 1.15 converts it.
struct Conversion {
    float rCr = 1.402f, gCb = -0.344136f, gCr = -0.714136f, bCb = 1.772f;  // its defaults
    bool fullRange = true;
};

// The conversion for the item's colour description, else its coded stream's, as libheif takes
// them; nullopt for the matrices it converts another way (identity, YCgCo, those derived from
// the primaries).
std::optional<Conversion> conversionForMatrix(int matrix, bool full);

std::optional<Conversion> conversionFor(const heif_image_handle* handle,
                                        const Dav1dSequenceHeader& sequence) {
    int matrix = sequence.mtrx;
    bool full = sequence.color_range != 0;
    heif_color_profile_nclx* raw = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
    const std::unique_ptr<heif_color_profile_nclx, NclxFreer> nclx(raw);
    if (error.code == heif_error_Ok && nclx) {
        matrix = nclx->matrix_coefficients;
        full = nclx->full_range_flag != 0;
    }
    return conversionForMatrix(matrix, full);
}

std::optional<Conversion> conversionForMatrix(int matrix, bool full) {
    if (matrix == 0 || matrix == 8 || matrix == 12 || matrix == 13) {
        return std::nullopt;
    }
    Conversion c;
    c.fullRange = full;
    float kr = 0, kb = 0;
    switch (matrix) {
        case 1:
            kr = 0.2126f, kb = 0.0722f;
            break;
        case 4:
            kr = 0.30f, kb = 0.11f;
            break;
        case 5:
        case 6:
            kr = 0.299f, kb = 0.114f;
            break;
        case 7:
            kr = 0.212f, kb = 0.087f;
            break;
        case 9:
        case 10:
            kr = 0.2627f, kb = 0.0593f;
            break;
        default:
            return c;
    }
    c.rCr = 2 * (1 - kr);
    c.gCb = 2 * kb * (1 - kb) / (kb + kr - 1);
    c.gCr = 2 * kr * (1 - kr) / (kb + kr - 1);
    c.bCb = 2 * (1 - kb);
    return c;
}

// A plane's samples summed over the blocks of a band of rows, into a sum per column of blocks
// (`across` samples wide, a power of two; the last one maybe narrower).
template <typename Sample>
void sumRows(const void* plane, std::ptrdiff_t stride, int width, int firstRow, int endRow,
             int across, std::uint32_t* sums) {
    for (int y = firstRow; y < endRow; ++y) {
        const auto* row =
            reinterpret_cast<const Sample*>(static_cast<const std::uint8_t*>(plane) + y * stride);
        for (int x = 0, block = 0; x < width; ++block) {
            const int end = std::min(width, x + across);
            std::uint32_t sum = 0;
            for (; x < end; ++x) {
                sum += row[x];
            }
            sums[block] += sum;
        }
    }
}

void sumBlocks(const Dav1dPicture& picture, int plane, int firstRow, int endRow, int shift,
               int factor, std::vector<std::uint32_t>& sums) {
    const int width = plane == 0 ? picture.p.w : (picture.p.w + (1 << shift) - 1) >> shift;
    const std::ptrdiff_t stride = picture.stride[plane == 0 ? 0 : 1];
    if (picture.p.bpc > 8) {
        sumRows<std::uint16_t>(picture.data[plane], stride, width, firstRow, endRow,
                               factor >> shift, sums.data());
    } else {
        sumRows<std::uint8_t>(picture.data[plane], stride, width, firstRow, endRow, factor >> shift,
                              sums.data());
    }
}

std::unique_ptr<Raster> reducedPicture(const Dav1dPicture& picture, int factor,
                                       const Conversion& c) {
    const int w = picture.p.w;
    const int h = picture.p.h;
    const int sx = picture.p.layout == DAV1D_PIXEL_LAYOUT_I444 ? 0 : 1;
    const int sy = picture.p.layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    const int ow = (w + factor - 1) / factor;
    const int oh = (h + factor - 1) / factor;
    const int bits = picture.p.bpc;
    const float top = static_cast<float>((1 << bits) - 1);
    const float half = static_cast<float>(1 << (bits - 1));
    const float offset = static_cast<float>(16 << (bits - 8));
    const auto level = [top](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, top) * 255 / top));
    };
    auto raster = std::make_unique<Raster>(ow, oh);
    std::vector<std::uint32_t> sumY(static_cast<std::size_t>(ow));
    std::vector<std::uint32_t> sumCb(sumY.size());
    std::vector<std::uint32_t> sumCr(sumY.size());
    // The chroma samples in each column of blocks, the last one maybe narrower.
    std::vector<int> chromaColumns(sumY.size());
    for (int cx = 0; cx < (w + (1 << sx) - 1) >> sx; ++cx) {
        ++chromaColumns[static_cast<std::size_t>((cx << sx) / factor)];
    }
    for (int oy = 0; oy < oh; ++oy) {
        const int y0 = oy * factor;
        const int y1 = std::min(h, y0 + factor);
        const int cy0 = y0 >> sy;
        const int cy1 = ((y1 - 1) >> sy) + 1;
        std::fill(sumY.begin(), sumY.end(), 0);
        std::fill(sumCb.begin(), sumCb.end(), 0);
        std::fill(sumCr.begin(), sumCr.end(), 0);
        sumBlocks(picture, 0, y0, y1, 0, factor, sumY);
        sumBlocks(picture, 1, cy0, cy1, sx, factor, sumCb);
        sumBlocks(picture, 2, cy0, cy1, sx, factor, sumCr);
        std::uint8_t* out = raster->scanLine(oy);
        for (int ox = 0; ox < ow; ++ox) {
            const auto i = static_cast<std::size_t>(ox);
            const int lumaCount = (std::min(w, (ox + 1) * factor) - ox * factor) * (y1 - y0);
            const int chromaCount = chromaColumns[i] * (cy1 - cy0);
            float yv = static_cast<float>(sumY[i]) / static_cast<float>(lumaCount);
            float cb = static_cast<float>(sumCb[i]) / static_cast<float>(chromaCount) - half;
            float cr = static_cast<float>(sumCr[i]) / static_cast<float>(chromaCount) - half;
            if (!c.fullRange) {
                yv = (yv - offset) * 1.1689f;
                cb *= 1.1429f;
                cr *= 1.1429f;
            }
            out[3 * ox] = level(yv + c.bCb * cb);
            out[3 * ox + 1] = level(yv + c.gCb * cb + c.gCr * cr);
            out[3 * ox + 2] = level(yv + c.rCr * cr);
        }
    }
    return raster;
}

struct Dav1dCloser {
    void operator()(Dav1dContext* context) const { dav1d_close(&context); }
};
struct PictureUnref {
    void operator()(Dav1dPicture* picture) const { dav1d_picture_unref(picture); }
};

// The chosen item at a reduced size, when it is a plain AV1 picture large enough for one, of a
// layout and colour description this converts as libheif does; nullopt for libheif to decode
// it (and to say what is wrong with a picture dav1d refuses).
std::optional<DecodedPhoto> decodeReducedAv1(const HeifBounds& bounds, heif_item_id id,
                                             const heif_image_handle* handle, std::int32_t minSide,
                                             int threads) {
    // The size as coded: a quarter turn shows it the other way round.
    const std::vector<int> turns = bounds.shownTurns(id);
    const auto quarters =
        std::count(turns.begin(), turns.end(), 8) + std::count(turns.begin(), turns.end(), 6);
    const bool across = quarters % 2 == 1;
    // libheif gives the size as shown.
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    const int factor = reductionFor(width, height, minSide);
    if (factor < 2 || heif_image_handle_has_alpha_channel(handle) != 0) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> coded = bounds.plainAv1Picture(id);
    if (coded.empty()) {
        return std::nullopt;
    }
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    settings.n_threads = std::max(1, threads);
    settings.max_frame_delay = 1;
    settings.all_layers = 0;
    settings.frame_size_limit = static_cast<unsigned>(
        std::min<std::int64_t>(limits().maxPixels, std::numeric_limits<unsigned>::max()));
    settings.logger.callback = nullptr;  // what it refuses, libheif says again in words
    Dav1dContext* raw = nullptr;
    if (dav1d_open(&raw, &settings) < 0) {
        return std::nullopt;
    }
    const std::unique_ptr<Dav1dContext, Dav1dCloser> context(raw);
    Dav1dData data{};
    std::uint8_t* buffer = dav1d_data_create(&data, coded.size());
    if (buffer == nullptr) {
        return std::nullopt;
    }
    std::memcpy(buffer, coded.data(), coded.size());
    Dav1dPicture picture{};
    for (;;) {
        if (data.sz > 0) {
            const int sent = dav1d_send_data(context.get(), &data);
            if (sent < 0 && sent != DAV1D_ERR(EAGAIN)) {
                break;
            }
        }
        const int got = dav1d_get_picture(context.get(), &picture);
        if (got == 0 || got != DAV1D_ERR(EAGAIN) || data.sz == 0) {
            break;  // a picture, an error, or all the data sent and no picture from it
        }
    }
    if (data.sz > 0) {
        dav1d_data_unref(&data);
    }
    if (picture.data[0] == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<Dav1dPicture, PictureUnref> held(&picture);
    const Dav1dPixelLayout layout = picture.p.layout;
    if (picture.p.w != (across ? height : width) || picture.p.h != (across ? width : height) ||
        picture.seq_hdr == nullptr ||
        (layout != DAV1D_PIXEL_LAYOUT_I420 && layout != DAV1D_PIXEL_LAYOUT_I422 &&
         layout != DAV1D_PIXEL_LAYOUT_I444) ||
        picture.p.bpc < 8 || picture.p.bpc > 12) {
        return std::nullopt;
    }
    const std::optional<Conversion> conversion = conversionFor(handle, *picture.seq_hdr);
    if (!conversion) {
        return std::nullopt;
    }
    std::unique_ptr<Raster> shown = reducedPicture(picture, factor, *conversion);
    // Turned and mirrored as libheif would: always, whatever the photograph's EXIF says.
    for (const int turn : turns) {
        shown = applyOrientation(std::move(shown), turn);
    }
    DecodedPhoto photo(std::move(shown), 1);
    convertColour(*photo.raster, handle);
    return photo;
}

// A file whose brands name image sequences and no still picture (an AVIF or HEIF animation
// made of a track alone).
bool isSequenceOnly(Bytes bytes) {
    if (bytes.size() < 16 || !std::equal(bytes.begin() + 4, bytes.begin() + 8, "ftyp")) {
        return false;
    }
    const std::size_t size = (std::size_t{bytes[0]} << 24) | (std::size_t{bytes[1]} << 16) |
                             (std::size_t{bytes[2]} << 8) | bytes[3];
    if (size < 16 || size > bytes.size()) {
        return false;
    }
    bool sequence = false;
    bool still = false;
    // The major brand, then the compatible ones after the minor version.
    for (std::size_t at = 8; at + 4 <= size; at += at == 8 ? 8 : 4) {
        const std::string brand(reinterpret_cast<const char*>(bytes.data()) + at, 4);
        sequence = sequence || brand == "avis" || brand == "msf1" || brand == "hevs";
        still = still || brand == "mif1" || brand == "avif" || brand == "heic" || brand == "heix";
    }
    return sequence && !still;
}

// True when the file has a top-level meta box, where a still picture's item table is.
bool hasItemTable(Bytes bytes) {
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::uint64_t size = (std::uint64_t{bytes[at]} << 24) |
                             (std::uint64_t{bytes[at + 1]} << 16) |
                             (std::uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), "meta")) {
            return true;
        }
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i) {
                size = (size << 8) | bytes[at + static_cast<std::size_t>(i)];
            }
        }
        if (size < 8 || size > bytes.size() - at) {
            return false;
        }
        at += static_cast<std::size_t>(size);
    }
    return false;
}

// The samples a sequence's first shown picture may need: a key frame may be held back for
// frames shown before it.
constexpr std::size_t kMostSamplesForFirstPicture = 16;

[[noreturn]] void sequenceNotShown() {
    throw Error(
        "Cannot load image. The HEIF image sequence's first picture is coded in a way this "
        "reader does not show.");
}

// What a track's 'colr' box says its pixels are: an ICC profile, or a colour description as a
// still picture's, taken to sRGB the same way.
struct TrackColour {
    std::vector<std::uint8_t> profile;
    std::optional<ColourDescription> description;

    void convert(Raster& raster) const {
        if (!profile.empty()) {
            convertToSrgb(raster, profile);
        } else if (description) {
            convertToSrgb(raster, *description);
        }
    }
};

// The colour of the codes for primaries and transfer characteristics that a 'colr' box or an AV1
// sequence header gives; nothing said for primaries they do not name.
TrackColour codedColour(int primaries, int transfer) {
    return {{}, describedByCodes(primaries, transfer)};
}

// A track's colour from its 'colr' box (nothing said where it has none); sets the matrix and
// range where the box gives them.
TrackColour trackColour(Bytes colr, int& matrix, bool& fullRange) {
    if (colr.size() < 4) {
        return {};
    }
    const std::string_view type(reinterpret_cast<const char*>(colr.data()), 4);
    if (type == "prof" || type == "rICC") {
        if (colr.size() - 4 > limits().maxColourProfileBytes) {
            return {};
        }
        return {{colr.begin() + 4, colr.end()}, std::nullopt};
    }
    if (type != "nclx" || colr.size() < 11) {
        return {};
    }
    const auto u16 = [&colr](std::size_t at) {
        return static_cast<std::uint16_t>((colr[at] << 8) | colr[at + 1]);
    };
    matrix = u16(8);
    fullRange = (colr[10] & 0x80) != 0;
    return codedColour(u16(4), u16(6));
}

// The first picture an image sequence shows, which libheif 1.15 cannot read: its first AV1
// samples decoded with dav1d until one is shown, at the size its track declares, reduced by
// blocks as a plain AV1 picture is, in the colour its track or else its coded stream gives.
DecodedPhoto decodeSequence(Bytes bytes, std::int32_t minSide, int threads) {
    const std::optional<Av1Track> track = firstAv1Track(bytes, kMostSamplesForFirstPicture);
    if (!track) {
        throw Error(
            "Cannot load image. The file is a sequence of pictures without a still "
            "picture, in a coding this reader does not show.");
    }
    constexpr std::int64_t kBytesPerPixel = 6;  // dav1d's planes, then the raster
    MemoryReservation memory(kBytesPerPixel * track->width * track->height);
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    settings.n_threads = std::max(1, threads);
    settings.max_frame_delay = 1;
    settings.all_layers = 0;
    // No coded picture may be larger than the track declares.
    settings.frame_size_limit = static_cast<unsigned>(std::min<std::int64_t>(
        std::int64_t{track->width} * track->height, std::numeric_limits<unsigned>::max()));
    settings.logger.callback = nullptr;
    Dav1dContext* raw = nullptr;
    if (dav1d_open(&raw, &settings) < 0) {
        invalidFormat("HEIF");
    }
    const std::unique_ptr<Dav1dContext, Dav1dCloser> context(raw);
    Dav1dPicture picture{};
    for (std::size_t i = 0; i < track->samples.size() && picture.data[0] == nullptr; ++i) {
        // The configuration's sequence header goes before the first sample.
        std::vector<std::uint8_t> coded;
        if (i == 0) {
            coded = track->configuration;
        }
        coded.insert(coded.end(), track->samples[i].begin(), track->samples[i].end());
        if (coded.empty()) {
            continue;
        }
        Dav1dData data{};
        std::uint8_t* buffer = dav1d_data_create(&data, coded.size());
        if (buffer == nullptr) {
            invalidFormat("HEIF");
        }
        std::memcpy(buffer, coded.data(), coded.size());
        bool failed = false;
        for (;;) {
            if (data.sz > 0) {
                const int sent = dav1d_send_data(context.get(), &data);
                if (sent < 0 && sent != DAV1D_ERR(EAGAIN)) {
                    failed = true;
                    break;
                }
            }
            const int got = dav1d_get_picture(context.get(), &picture);
            if (got == 0) {
                break;
            }
            if (got != DAV1D_ERR(EAGAIN)) {
                failed = true;
                break;
            }
            if (data.sz == 0) {
                break;  // this sample sent; the picture may need the next
            }
        }
        if (data.sz > 0) {
            dav1d_data_unref(&data);
        }
        if (failed) {
            invalidFormat("HEIF");
        }
    }
    if (picture.data[0] == nullptr) {
        invalidFormat("HEIF");
    }
    const std::unique_ptr<Dav1dPicture, PictureUnref> held(&picture);
    const Dav1dPixelLayout layout = picture.p.layout;
    if (picture.p.w != track->width || picture.p.h != track->height) {
        throw Error("Cannot load image. The HEIF image sequence declares " +
                    std::to_string(track->width) + " x " + std::to_string(track->height) +
                    " pixels for a picture it codes at " + std::to_string(picture.p.w) + " x " +
                    std::to_string(picture.p.h) + ".");
    }
    if (picture.seq_hdr == nullptr ||
        (layout != DAV1D_PIXEL_LAYOUT_I420 && layout != DAV1D_PIXEL_LAYOUT_I422 &&
         layout != DAV1D_PIXEL_LAYOUT_I444) ||
        picture.p.bpc < 8 || picture.p.bpc > 12) {
        sequenceNotShown();
    }
    int matrix = picture.seq_hdr->mtrx;
    bool fullRange = picture.seq_hdr->color_range != 0;
    TrackColour colour = trackColour(track->colour, matrix, fullRange);
    if (colour.profile.empty() && !colour.description) {
        colour = codedColour(picture.seq_hdr->pri, picture.seq_hdr->trc);
    }
    const std::optional<Conversion> conversion = conversionForMatrix(matrix, fullRange);
    if (!conversion) {
        sequenceNotShown();
    }
    DecodedPhoto photo(
        reducedPicture(picture, reductionFor(track->width, track->height, minSide), *conversion),
        1);
    colour.convert(*photo.raster);
    memory.shrinkTo(std::int64_t{3} * photo.raster->width() * photo.raster->height());
    photo.memory = std::move(memory);
    return photo;
}

}  // namespace

namespace {

constexpr int kLanczos3Filter = 5;  // index in ResampleFilters

// A file read by libheif, with the picture chosen from it: the primary image or the
// thumbnail that serves for the size asked for.
struct Opened {
    std::unique_ptr<heif_context, ContextFreer> context;
    Handle primary;
    heif_item_id primaryId = 0;
    Thumbnail thumbnail;

    const heif_image_handle* chosen() const {
        return thumbnail.handle ? thumbnail.handle.get() : primary.get();
    }
    heif_item_id chosenId() const { return thumbnail.handle ? thumbnail.id : primaryId; }
};

// `bytes` must outlive the result: libheif reads them in place.
Opened openHeif(Bytes bytes, std::int32_t minSide, int threads) {
    Opened opened;
    opened.context.reset(heif_context_alloc());
    heif_context* context = opened.context.get();
    heif_context_set_maximum_image_size_limit(context, static_cast<int>(limits().maxSide));
    // Grid tiles on the processors other decodes leave idle; one means this thread alone.
    heif_context_set_max_decoding_threads(context, threads > 1 ? threads : 0);
    if (const heif_error read = heif_context_read_from_memory_without_copy(context, bytes.data(),
                                                                           bytes.size(), nullptr);
        read.code != heif_error_Ok) {
        if (isSequenceOnly(bytes)) {
            throw Error(
                "Cannot load image. The file is a sequence of pictures without a still "
                "picture, which this reader does not show.");
        }
        check(read);
    }
    heif_image_handle* raw = nullptr;
    const heif_error error = heif_context_get_primary_image_handle(context, &raw);
    opened.primary.reset(raw);
    check(error);
    check(heif_context_get_primary_image_ID(context, &opened.primaryId));
    opened.thumbnail = thumbnailFor(opened.primary.get(), minSide);
    return opened;
}

// What a picture holds at its decoding's peak, a pixel of its largest picture: the coded planes
// while libheif converts them, then its RGB copy and our raster; an alpha plane adds libheif's
// fourth channel and a raster of its own.
constexpr std::int64_t kBytesPerPixel = 6;
constexpr std::int64_t kBytesPerPixelWithAlpha = 10;
// A layered picture shows its selected layer at the size it declares; AV1's spatial layers
// halve the size at most three times below the top one, so a declared size more than this
// many times the decoded layer's, a side, is no layer's.
constexpr std::int64_t kMostLayerEnlargement = 8;

// The size a layered picture of w x h is enlarged to for a cell whose shorter side is
// `minSide`: the declared size, or less where the cell needs less, keeping its shape.
std::pair<int, int> enlargedLayerSize(int width, int height, std::int32_t minSide) {
    const int shorter = std::min(width, height);
    if (minSide <= 0 || minSide >= shorter) {
        return {width, height};
    }
    const auto scaled = [&](int side) {
        return static_cast<int>((std::int64_t{side} * minSide + shorter - 1) / shorter);
    };
    return {scaled(width), scaled(height)};
}

}  // namespace

DecodedPhoto decodeHeifPhoto(Bytes bytes, std::int32_t minSide) {
    if (bytes.size() < 12) {
        invalidFormat("HEIF");
    }
    // A sequence without a still picture shows its first picture, which libheif cannot read.
    if (isSequenceOnly(bytes) || !hasItemTable(bytes)) {
        const DecodeThreads threads;
        return decodeSequence(bytes, minSide, threads.count());
    }
    // The item table is checked before libheif reads it, the picture's work before it decodes.
    const HeifBounds bounds(bytes);
    std::vector<std::uint8_t> selected;  // read in place by `opened`, so declared before it
    const DecodeThreads threads;         // counted while this picture is decoded
    Opened opened = openHeif(bytes, minSide, threads.count());
    if (bounds.predicted(opened.primaryId)) {
        throw Error(
            "Cannot load image. The HEIF image is coded with reference to other "
            "pictures of the file, which this reader cannot decode.");
    }
    const heif_item_id chosenId = opened.chosenId();
    const HeifBounds::DecodeCost cost = bounds.checkDecode(chosenId);
    // The share of the decoding memory this picture needs is taken before a pixel is decoded:
    // photographs decoded side by side wait for one another rather than hold more together.
    // libheif makes a picture of the size coded (or the canvas of a grid), whatever the size
    // declared; a layered one is enlarged to that size afterwards.
    const heif_image_handle* declared = opened.chosen();
    const int width = heif_image_handle_get_width(declared);
    const int height = heif_image_handle_get_height(declared);
    const bool alpha = heif_image_handle_has_alpha_channel(declared) != 0;
    const bool layered = bounds.layered(chosenId) && width > 0 && height > 0;
    const auto [enlargedW, enlargedH] = enlargedLayerSize(width, height, minSide);
    MemoryReservation memory(
        cost.largest * (alpha ? kBytesPerPixelWithAlpha : kBytesPerPixel) +
        (layered ? std::int64_t{3} * (alpha ? 2 : 1) * enlargedW * enlargedH : 0));
    // Grey pictures keep libheif's decoding, whose range this reader expands (decodeGrey).
    if (!bounds.monochrome(chosenId)) {
        if (auto reduced =
                decodeReducedAv1(bounds, chosenId, opened.chosen(), minSide, threads.count())) {
            reduced->memory = std::move(memory);
            keepDecodedShare(*reduced);
            return std::move(*reduced);
        }
    }
    // A layered picture shows the layer it selects: the layers it leaves out become padding,
    // and the same items are chosen from the file read again.
    selected = bounds.withSelectedLayers(chosenId);
    if (!selected.empty()) {
        opened = openHeif(selected, minSide, threads.count());
        if (opened.chosenId() != chosenId) {
            invalidFormat("HEIF");
        }
    }
    const heif_image_handle* chosen = opened.chosen();
    const Ranges ranges{bounds.monochrome(chosenId),
                        fullRange(chosen, bounds.codedFullRange(chosenId)),
                        bounds.alphaFullRange(chosenId)};
    // Transformations are applied as the image is decoded: it comes out upright.
    Decoded decoded = decodeHandle(chosen, ranges);
    // Layers that select none may decode larger than the picture the file declares, which
    // is the size it is shown at; one decoded smaller is enlarged only as far as a layer can
    // be, and no further than its cell needs.
    if (layered && (decoded.raster->width() != width || decoded.raster->height() != height)) {
        const int codedW = decoded.raster->width();
        const int codedH = decoded.raster->height();
        if (width > kMostLayerEnlargement * codedW || height > kMostLayerEnlargement * codedH) {
            throw Error("Cannot load image. The HEIF image declares " + std::to_string(width) +
                        " x " + std::to_string(height) + " pixels for a layer it codes at " +
                        std::to_string(codedW) + " x " + std::to_string(codedH) + ".");
        }
        const bool enlarged = width > codedW || height > codedH;
        const int targetW = enlarged ? enlargedW : width;
        const int targetH = enlarged ? enlargedH : height;
        // Resizing passes over every pixel it makes, as decoding does.
        const std::int64_t work = cost.pixels + std::int64_t{targetW} * targetH;
        if (work > limits().heifMaxDecodedPixels) {
            throw Error(
                "Cannot load image. The HEIF image exceeds the work limit for a picture: pixels "
                "decoded " +
                std::to_string(work) + ", at most " +
                std::to_string(limits().heifMaxDecodedPixels) + ".");
        }
        decoded.raster = ResizeBitmap(std::move(decoded.raster), targetW, targetH, kLanczos3Filter);
        if (decoded.alpha) {
            decoded.alpha =
                ResizeBitmap(std::move(decoded.alpha), targetW, targetH, kLanczos3Filter);
        }
    }
    DecodedPhoto photo(std::move(decoded.raster), 1);
    photo.alpha = std::move(decoded.alpha);
    photo.memory = std::move(memory);
    keepDecodedShare(photo);
    return photo;
}

std::unique_ptr<Picture> readHeif(Bytes bytes) {
    return pictureWithAlpha(decodeHeifPhoto(bytes, 0));
}

namespace {

// libheif reads the boxes it needs from the file itself, so a date is found without reading
// the picture data, wherever the EXIF item lies. The meta box comes from the copy that was
// checked (another program may rewrite the file meanwhile). libheif 1.15 aborts the process
// when a read within the size it was given fails, so a file shortened while it is read gives
// zeros from then on and its reading is refused afterwards.
struct FileReading {
    RegularFile& file;
    const std::vector<std::uint8_t>& meta;
    std::uint64_t metaAt = 0;
    std::int64_t position = 0;
    bool failed = false;

    void read(std::uint64_t at, std::uint8_t* into, std::size_t size) {
        const std::uint64_t end = at + size;
        const std::uint64_t metaEnd = metaAt + meta.size();
        while (at < end) {
            std::uint64_t next = end;
            if (at >= metaAt && at < metaEnd) {
                next = std::min(end, metaEnd);
                std::memcpy(into, meta.data() + (at - metaAt), next - at);
            } else {
                if (at < metaAt) {
                    next = std::min(end, metaAt);
                }
                fromFile(at, into, static_cast<std::size_t>(next - at));
            }
            into += next - at;
            at = next;
        }
    }

    void fromFile(std::uint64_t at, std::uint8_t* into, std::size_t size) {
        std::size_t done = 0;
        if (!failed) {
            try {
                done = file.readAt(at, into, size);
            } catch (const Error&) {
                failed = true;
            }
        }
        if (failed || done < size) {
            failed = true;
            std::memset(into, 0, size);
        }
    }
};

heif_reader fileReader() {
    heif_reader reader{};
    reader.reader_api_version = 1;
    reader.get_position = [](void* user) { return static_cast<FileReading*>(user)->position; };
    reader.read = [](void* data, std::size_t size, void* user) {
        auto* reading = static_cast<FileReading*>(user);
        reading->read(static_cast<std::uint64_t>(reading->position),
                      static_cast<std::uint8_t*>(data), size);
        reading->position += static_cast<std::int64_t>(size);
        return 0;
    };
    reader.seek = [](std::int64_t position, void* user) {
        auto* reading = static_cast<FileReading*>(user);
        if (position < 0 || static_cast<std::uint64_t>(position) > reading->file.size()) {
            return 1;
        }
        reading->position = position;
        return 0;
    };
    reader.wait_for_file_size = [](std::int64_t size, void* user) {
        return static_cast<std::uint64_t>(size) <= static_cast<FileReading*>(user)->file.size()
                   ? heif_reader_grow_status_size_reached
                   : heif_reader_grow_status_size_beyond_eof;
    };
    return reader;
}

}  // namespace

// A top-level box of the file (the meta box, where the item table is; the movie box, where an
// image sequence's tables are) read on its own, and where it starts: empty when there is none,
// it is larger than any EXIF block could make it or the file ends inside it.
std::vector<std::uint8_t> topBox(RegularFile& file, const char (&type)[5], std::uint64_t& where) {
    constexpr int kMostBoxes = 1024;  // a HEIF file has a handful at its top level
    std::uint64_t at = 0;
    for (int boxes = 0; boxes < kMostBoxes && at + 8 <= file.size(); ++boxes) {
        std::uint8_t header[16];
        const std::size_t got = file.readAt(at, header, sizeof header);
        if (got < 8) {
            return {};
        }
        const auto u32 = [&header](int i) {
            return (std::uint32_t{header[i]} << 24) | (std::uint32_t{header[i + 1]} << 16) |
                   (std::uint32_t{header[i + 2]} << 8) | header[i + 3];
        };
        std::uint64_t size = u32(0);
        if (size == 1) {
            if (got < 16) {
                return {};
            }
            size = (std::uint64_t{u32(8)} << 32) | u32(12);
        } else if (size == 0) {
            size = file.size() - at;
        }
        if (size < 8 || size > file.size() - at) {
            return {};
        }
        if (std::equal(header + 4, header + 8, type)) {
            if (size > limits().maxExifBytes) {
                return {};
            }
            std::vector<std::uint8_t> box(size);
            if (file.readAt(at, box.data(), box.size()) != box.size()) {
                return {};
            }
            where = at;
            return box;
        }
        at += size;
    }
    return {};
}

HeifHeader readHeifHeader(RegularFile& file) {
    HeifHeader header;
    // libheif's reading of the item table takes time in the square of its items: the table is
    // checked first, from the meta box alone, as a picture's reading checks it.
    std::uint64_t metaAt = 0;
    std::vector<std::uint8_t> meta;
    try {
        std::uint64_t moovAt = 0;
        const std::vector<std::uint8_t> moov = topBox(file, "moov", moovAt);
        if (const auto track = moov.empty() ? std::nullopt : firstAv1Track(moov, 0)) {
            header.frames = std::max<std::uint32_t>(1, track->sampleCount);
            header.width = track->width;  // the still picture's, where there is one, wins
            header.height = track->height;
        }
    } catch (const Error&) {
        if (file.changed()) {
            throw;
        }
    }
    try {
        meta = topBox(file, "meta", metaAt);
        if (meta.empty()) {
            return header;
        }
        const HeifBounds table(meta);
    } catch (const Error&) {
        if (file.changed()) {
            throw;
        }
        return header;
    }
    const std::unique_ptr<heif_context, ContextFreer> context(heif_context_alloc());
    FileReading reading{file, meta, metaAt};
    const heif_reader reader = fileReader();
    // Whatever libheif made of zeros where the file was cut is left out.
    const auto refuseWhenCut = [&reading, &file] {
        if (reading.failed) {
            file.shortenedWhileRead();
        }
    };
    if (heif_context_read_from_reader(context.get(), &reader, &reading, nullptr).code !=
        heif_error_Ok) {
        refuseWhenCut();
        return header;
    }
    heif_image_handle* raw = nullptr;
    const heif_error error = heif_context_get_primary_image_handle(context.get(), &raw);
    const Handle primary(raw);
    if (error.code != heif_error_Ok) {
        refuseWhenCut();
        return header;
    }
    header.width = heif_image_handle_get_width(primary.get());
    header.height = heif_image_handle_get_height(primary.get());
    const int count = heif_image_handle_get_number_of_metadata_blocks(primary.get(), nullptr);
    std::vector<heif_item_id> ids(static_cast<std::size_t>(std::clamp(count, 0, 64)));
    ids.resize(static_cast<std::size_t>(heif_image_handle_get_list_of_metadata_block_IDs(
        primary.get(), nullptr, ids.data(), static_cast<int>(ids.size()))));
    std::uint64_t xmpBytes = 0;
    for (const heif_item_id id : ids) {
        const char* kind = heif_image_handle_get_metadata_type(primary.get(), id);
        const std::string type = kind != nullptr ? kind : "";
        const char* content = heif_image_handle_get_metadata_content_type(primary.get(), id);
        const bool xmp = type == "mime" && content != nullptr &&
                         std::string_view(content) == "application/rdf+xml";
        if (type != "Exif" && !xmp) {
            continue;
        }
        if (type == "Exif" && !header.exif.empty()) {
            continue;  // the first EXIF item is the photograph's
        }
        const std::size_t size = heif_image_handle_get_metadata_size(primary.get(), id);
        if (xmp && size > limits().maxXmpBytes - xmpBytes) {
            header.xmpTooLarge = true;  // the photograph's packets together are past the limit
            continue;
        }
        xmpBytes += xmp ? size : 0;
        if (size < 4 || size > limits().maxExifBytes) {
            continue;
        }
        std::vector<std::uint8_t> block(size);
        if (heif_image_handle_get_metadata(primary.get(), id, block.data()).code != heif_error_Ok) {
            continue;
        }
        if (xmp) {
            header.xmp.emplace_back(block.begin(), block.end());
            continue;
        }
        // The item starts with the offset of the TIFF header after its own four bytes.
        const std::uint32_t skip = (std::uint32_t{block[0]} << 24) |
                                   (std::uint32_t{block[1]} << 16) |
                                   (std::uint32_t{block[2]} << 8) | block[3];
        if (skip > size - 4) {
            continue;
        }
        block.erase(block.begin(), block.begin() + 4 + skip);
        header.exif = std::move(block);
    }
    refuseWhenCut();
    return header;
}

}  // namespace quorlen::heif_module

QUORLEN_MODULE_ENTRY const void* quorlen_heif_module() {
    using namespace quorlen;
    static const HeifModule table{QUORLEN_MODULE_HEADER(HeifModule), heif_module::decodeHeifPhoto,
                                  heif_module::readHeif, heif_module::readHeifHeader};
    return &table;
}
