// WebP photographs with libwebp: decoded straight into the raster, scaled down by the decoder
// when a reduced size is asked for; the EXIF orientation and colour profile come from the
// container's chunks. An animation shows its first frame, as viewers show it before it plays.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "picturefiles/colourprofile.h"
#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

// Lets a unique_ptr free the demuxer on every way out, including an exception.
struct DemuxFreer {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// The bytes of the first chunk of a kind, if the container holds one.
std::vector<std::uint8_t> chunk(WebPDemuxer* demux, const char* kind) {
    WebPChunkIterator iterator{};
    std::vector<std::uint8_t> bytes;
    if (WebPDemuxGetChunk(demux, kind, 1, &iterator) != 0) {
        // Copied, because the iterator's pointer is into the container's data; a missing chunk
        // gives an empty vector.
        bytes.assign(iterator.chunk.bytes, iterator.chunk.bytes + iterator.chunk.size);
    }
    WebPDemuxReleaseChunkIterator(&iterator);
    return bytes;
}

struct AnimDecoderFreer {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// An animation's first frame as it is shown, on the canvas at its full size (libwebp's
// animation decoder does not scale), its colour and opacity apart.
std::pair<std::unique_ptr<Raster>, std::unique_ptr<Raster>> firstFrame(Bytes bytes) {
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0) {
        invalidFormat("WebP");
    }
    options.color_mode = MODE_BGRA;  // not premultiplied
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderFreer> decoder(
        WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info{};
    if (!decoder || WebPAnimDecoderGetInfo(decoder.get(), &info) == 0 || info.frame_count == 0) {
        invalidFormat("WebP");
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0 || canvas == nullptr) {
        invalidFormat("WebP");
    }
    const auto w = static_cast<std::int32_t>(info.canvas_width);
    const auto h = static_cast<std::int32_t>(info.canvas_height);
    auto colour = std::make_unique<Raster>(w, h);
    auto alpha = std::make_unique<Raster>(w, h);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* src = canvas + static_cast<std::size_t>(y) * 4 * w;
        std::uint8_t* to = colour->scanLine(y);
        std::uint8_t* opacity = alpha->scanLine(y);
        for (std::int32_t x = 0; x < w; ++x) {
            std::copy_n(src + 4 * x, 3, to + 3 * x);
            std::fill_n(opacity + 3 * x, 3, src[4 * x + 3]);
        }
    }
    if (!hasTransparency(*alpha)) {
        alpha.reset();
    }
    return {std::move(colour), std::move(alpha)};
}

}  // namespace

DecodedPhoto decodeWebpPhoto(Bytes bytes, std::int32_t minSide) {
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0 ||
        WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK) {
        invalidFormat("WebP");
    }
    const std::int64_t w = config.input.width;
    const std::int64_t h = config.input.height;
    // An animation's size is its canvas's, which every frame is drawn on.
    checkImageSize(w, h);
    if (config.input.has_animation != 0) {
        auto [colour, alpha] = firstFrame(bytes);
        int orientation = 1;
        const WebPData data{bytes.data(), bytes.size()};
        const std::unique_ptr<WebPDemuxer, DemuxFreer> demux(WebPDemux(&data));
        if (demux) {
            convertToSrgb(*colour, chunk(demux.get(), "ICCP"));
            orientation = exifOrientation(chunk(demux.get(), "EXIF"));
        }
        DecodedPhoto photo(std::move(colour), orientation);
        photo.alpha = std::move(alpha);
        return photo;
    }
    std::int64_t outW = w, outH = h;
    const std::int64_t shorter = std::min(w, h);
    if (minSide > 0 && minSide < shorter) {
        const double factor = static_cast<double>(minSide) / static_cast<double>(shorter);
        outW = std::max<std::int64_t>(
            1, static_cast<std::int64_t>(std::ceil(static_cast<double>(w) * factor)));
        outH = std::max<std::int64_t>(
            1, static_cast<std::int64_t>(std::ceil(static_cast<double>(h) * factor)));
        config.options.use_scaling = 1;
        config.options.scaled_width = static_cast<int>(outW);
        config.options.scaled_height = static_cast<int>(outH);
    }
    // A picture with alpha is decoded with it (not premultiplied) and split in two.
    const bool withAlpha = config.input.has_alpha != 0;
    // Besides the raster (and with alpha the decoded pixels and the opacity), libwebp keeps a
    // lossless picture whole at its full size, some 6 bytes a pixel, and a lossy one's alpha
    // plane; a lossy picture's colour goes through a few rows at a time.
    const bool lossy = config.input.format == 1;
    const std::int64_t decoder = lossy ? (withAlpha ? 2 * w * h : 0) + 64 * w : 6 * w * h;
    const std::int64_t own = withAlpha ? 10 : 3;
    MemoryReservation memory = reserveDecoding(own * outW * outH + 8 * outH + decoder,
                                               keptDecodingBytes(outW, outH, withAlpha ? 7 : 3));
    auto raster =
        std::make_unique<Raster>(static_cast<std::int32_t>(outW), static_cast<std::int32_t>(outH));
    std::vector<std::uint8_t> bgra(withAlpha ? static_cast<std::size_t>(outW * outH * 4) : 0);
    config.output.colorspace = withAlpha ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = withAlpha ? bgra.data() : raster->bits();
    config.output.u.RGBA.stride =
        withAlpha ? static_cast<int>(4 * outW) : static_cast<int>(raster->stride());
    config.output.u.RGBA.size =
        withAlpha ? bgra.size() : static_cast<std::size_t>(raster->stride()) * outH;
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        invalidFormat("WebP");
    }
    std::unique_ptr<Raster> alpha;
    if (withAlpha) {
        alpha = std::make_unique<Raster>(raster->width(), raster->height());
        for (std::int32_t y = 0; y < raster->height(); ++y) {
            const std::uint8_t* src = bgra.data() + static_cast<std::size_t>(y) * 4 * outW;
            std::uint8_t* colour = raster->scanLine(y);
            std::uint8_t* opacity = alpha->scanLine(y);
            for (std::int32_t x = 0; x < raster->width(); ++x) {
                std::copy_n(src + 4 * x, 3, colour + 3 * x);
                std::fill_n(opacity + 3 * x, 3, src[4 * x + 3]);
            }
        }
        if (!hasTransparency(*alpha)) {
            alpha.reset();
        }
    }

    int orientation = 1;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPDemuxer, DemuxFreer> demux(WebPDemux(&data));
    if (demux) {
        convertToSrgb(*raster, chunk(demux.get(), "ICCP"));
        orientation = exifOrientation(chunk(demux.get(), "EXIF"));
    }
    std::vector<std::uint8_t>().swap(bgra);
    DecodedPhoto photo(std::move(raster), orientation);
    photo.alpha = std::move(alpha);
    photo.memory = std::move(memory);
    keepDecodedShare(photo);
    return photo;
}

// Zero asks for the full size.
std::unique_ptr<Picture> readWebp(Bytes bytes) {
    return pictureWithAlpha(decodeWebpPhoto(bytes, 0));
}

}  // namespace quorlen
