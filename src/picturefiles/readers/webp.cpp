// WebP photographs with libwebp: decoded straight into the raster, scaled down by the decoder
// when a reduced size is asked for; the EXIF orientation and colour profile come from the
// container's chunks.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cmath>
#include <memory>
#include <vector>

#include "picturefiles/colourprofile.h"
#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

struct DemuxFreer {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// The bytes of the first chunk of a kind, if the container holds one.
std::vector<std::uint8_t> chunk(WebPDemuxer* demux, const char* kind) {
    WebPChunkIterator iterator{};
    std::vector<std::uint8_t> bytes;
    if (WebPDemuxGetChunk(demux, kind, 1, &iterator) != 0) {
        bytes.assign(iterator.chunk.bytes, iterator.chunk.bytes + iterator.chunk.size);
    }
    WebPDemuxReleaseChunkIterator(&iterator);
    return bytes;
}

}  // namespace

DecodedPhoto decodeWebpPhoto(Bytes bytes, std::int32_t minSide) {
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0 ||
        WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK ||
        config.input.has_animation != 0) {
        invalidFormat("WebP");
    }
    const std::int64_t w = config.input.width;
    const std::int64_t h = config.input.height;
    checkImageSize(w, h);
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
    auto raster =
        std::make_unique<Raster>(static_cast<std::int32_t>(outW), static_cast<std::int32_t>(outH));
    config.output.colorspace = MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = raster->bits();
    config.output.u.RGBA.stride = static_cast<int>(raster->stride());
    config.output.u.RGBA.size = static_cast<std::size_t>(raster->stride()) * outH;
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        invalidFormat("WebP");
    }

    int orientation = 1;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPDemuxer, DemuxFreer> demux(WebPDemux(&data));
    if (demux) {
        convertToSrgb(*raster, chunk(demux.get(), "ICCP"));
        orientation = exifOrientation(chunk(demux.get(), "EXIF"));
    }
    return {std::move(raster), orientation};
}

std::unique_ptr<Picture> readWebp(Bytes bytes) {
    return decodeWebpPhoto(bytes, 0).raster;
}

}  // namespace quorlen
