// JPEG XL photographs with libjxl: the first frame in 8 bits, pixels as stored with the
// orientation from the codestream header; colour taken to sRGB unless it is sRGB already.
//
// libjxl 0.7 allocates its image planes outside any memory manager and traps when such an
// allocation fails, and a few bytes of layers can ask it for minutes of work. So the frames'
// headers are read first, without decoding any pixel, and a file whose frames would need more
// work or memory than the limits allow is refused before decoding starts. The decoder's own
// allocations go through a manager that refuses past the memory limit.
//
// libjxl 0.7 can stop at a frame's low-resolution (DC) pass, but what JxlDecoderFlushImage
// then gives is that pass drawn at full size through the whole rendering pipeline, which takes
// longer than decoding the frame (and its DC out buffer is gone); rebuilding the JPEG file that
// a JPEG XL file made from one holds, to decode it DCT-scaled, takes as long as the full decode.
// So every cell gets the full decode, on several threads when processors are idle. The result
// does not depend on the thread count.
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "picturefiles/colourprofile.h"
#include "picturefiles/modules.h"
#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
#include "raster/processors.h"
#include "raster/raster.h"

// The module's own names for what it offers; the program calls them through its table.
namespace quorlen::jxl_module {
namespace {

// Layers blended into one picture keep floating-point copies of the whole canvas: the canvas
// they are blended onto, the layer being decoded and the blend, four bytes a sample each.
constexpr std::int64_t kBlendBytesPerSample = 12;

// Counts what libjxl allocates through it and refuses (returns null) past the memory limit.
struct MemoryBudget {
    std::size_t used = 0;
    std::size_t limit = 0;
};

// Each block carries its size in front, so that freeing it can give the size back.
constexpr std::size_t kBlockHead = alignof(std::max_align_t);

void* allocate(void* opaque, std::size_t size) {
    auto* budget = static_cast<MemoryBudget*>(opaque);
    if (size > budget->limit || size + kBlockHead > budget->limit - budget->used) {
        return nullptr;
    }
    void* block = std::malloc(size + kBlockHead);
    if (block == nullptr) {
        return nullptr;
    }
    *static_cast<std::size_t*>(block) = size + kBlockHead;
    budget->used += size + kBlockHead;
    return static_cast<std::byte*>(block) + kBlockHead;
}

void release(void* opaque, void* address) {
    if (address == nullptr) {
        return;
    }
    void* block = static_cast<std::byte*>(address) - kBlockHead;
    static_cast<MemoryBudget*>(opaque)->used -= *static_cast<std::size_t*>(block);
    std::free(block);
}

struct DecoderFreer {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderFreer>;

// A decoder whose allocations count against `budget`, reading the whole of `bytes`.
Decoder makeDecoder(Bytes bytes, MemoryBudget& budget, int events) {
    const JxlMemoryManager manager{&budget, allocate, release};
    Decoder decoder(JxlDecoderCreate(&manager));
    if (!decoder) {
        memoryLimitExceeded("JPEG XL");
    }
    if (JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        invalidFormat("JPEG XL");
    }
    JxlDecoderCloseInput(decoder.get());
    return decoder;
}

struct RunnerFreer {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};
using Runner = std::unique_ptr<void, RunnerFreer>;

// A pool of `threads` threads for the decoder's groups; none for one (or when no thread can be
// started: the decoder then works on the calling thread).
Runner makeRunner(int threads) {
    if (threads <= 1) {
        return nullptr;
    }
    return Runner(JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(threads)));
}

std::int64_t saturatingProduct(std::int64_t a, std::int64_t b) {
    constexpr std::int64_t kMost = std::int64_t{1} << 62;
    return a != 0 && b > kMost / a ? kMost : a * b;
}

// Reads the headers of the frames that make up the first displayed frame (the layers of a
// still picture, or those of an animation's first frame) without decoding them, and refuses the
// file when decoding them would take more work or memory than the limits allow. Every frame
// costs at least its canvas, on which it is blended, and at least a fixed amount besides.
// Returns what blending the layers holds at most.
struct FramesCost {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool alpha = false;
    std::int64_t blendBytes = 0;
};
FramesCost checkFrames(Bytes bytes, MemoryBudget& budget) {
    const Decoder decoder = makeDecoder(bytes, budget, JXL_DEC_BASIC_INFO | JXL_DEC_FRAME);
    if (JxlDecoderSetCoalescing(decoder.get(), JXL_FALSE) != JXL_DEC_SUCCESS) {
        invalidFormat("JPEG XL");
    }
    const Limits& l = limits();
    JxlBasicInfo info{};
    std::int64_t channels = 0;
    std::int64_t canvas = 0;
    std::int64_t work = 0;
    FramesCost cost;
    for (int frames = 1;; ++frames) {
        JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) {
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
                invalidFormat("JPEG XL");
            }
            checkImageSize(info.xsize, info.ysize);
            channels = std::int64_t{info.num_color_channels} + info.num_extra_channels;
            canvas = std::int64_t{info.xsize} * info.ysize * channels;
            cost.width = info.xsize;
            cost.height = info.ysize;
            cost.alpha = info.alpha_bits != 0;
            status = JxlDecoderProcessInput(decoder.get());
        }
        if (status == JXL_DEC_SUCCESS) {
            return cost;  // no more frames
        }
        JxlFrameHeader header{};
        if (status != JXL_DEC_FRAME ||
            JxlDecoderGetFrameHeader(decoder.get(), &header) != JXL_DEC_SUCCESS) {
            invalidFormat("JPEG XL");
        }
        const std::int64_t layer = saturatingProduct(
            std::int64_t{header.layer_info.xsize} * header.layer_info.ysize, channels);
        work += std::max({canvas, layer, l.jxlFrameSamples});
        if (work > l.jxlWorkSamples) {
            workLimitExceeded("JPEG XL");
        }
        const bool shown = header.is_last || (info.have_animation && header.duration > 0);
        if (frames > 1 || !shown) {
            const std::int64_t blend =
                saturatingProduct(std::max(canvas, layer), kBlendBytesPerSample);
            if (blend > static_cast<std::int64_t>(l.maxJxlDecoderMemory)) {
                memoryLimitExceeded("JPEG XL");
            }
            cost.blendBytes = std::max(cost.blendBytes, blend);
        }
        if (shown) {
            return cost;
        }
    }
}

bool isSrgb(const JxlColorEncoding& c) {
    return c.color_space == JXL_COLOR_SPACE_RGB && c.white_point == JXL_WHITE_POINT_D65 &&
           c.primaries == JXL_PRIMARIES_SRGB && c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// What the decoded pixels are in: a profile (empty for sRGB), or the colour encoding of a PQ
// or HLG picture, which no profile renders as an SDR display shows it.
struct DataColour {
    std::vector<std::uint8_t> profile;
    std::optional<ColourDescription> hdr;
};

DataColour dataColour(const JxlDecoder* decoder, const JxlPixelFormat& format) {
    JxlColorEncoding encoding{};
    if (JxlDecoderGetColorAsEncodedProfile(decoder, &format, JXL_COLOR_PROFILE_TARGET_DATA,
                                           &encoding) == JXL_DEC_SUCCESS) {
        if (isSrgb(encoding)) {
            return {};
        }
        const JxlTransferFunction transfer = encoding.transfer_function;
        const bool grey = encoding.color_space == JXL_COLOR_SPACE_GRAY;
        if ((grey || encoding.color_space == JXL_COLOR_SPACE_RGB) &&
            (transfer == JXL_TRANSFER_FUNCTION_PQ || transfer == JXL_TRANSFER_FUNCTION_HLG)) {
            // The numbers are filled in whichever primaries and white the enumerations name;
            // grey, decoded as three equal channels, stays grey through any primaries.
            const auto f = [](double v) { return static_cast<float>(v); };
            ColourDescription hdr{
                {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f},
                {f(encoding.white_point_xy[0]), f(encoding.white_point_xy[1])},
                transfer == JXL_TRANSFER_FUNCTION_PQ ? ToneCurve::kPq : ToneCurve::kHlg};
            if (!grey) {
                const double* xy[3] = {encoding.primaries_red_xy, encoding.primaries_green_xy,
                                       encoding.primaries_blue_xy};
                for (int c = 0; c < 3; ++c) {
                    hdr.primaries[2 * c] = f(xy[c][0]);
                    hdr.primaries[2 * c + 1] = f(xy[c][1]);
                }
            }
            return {{}, hdr};
        }
    }
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, &format, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0 || size > limits().maxColourProfileBytes) {
        return {};
    }
    DataColour colour;
    colour.profile.resize(size);
    if (JxlDecoderGetColorAsICCProfile(decoder, &format, JXL_COLOR_PROFILE_TARGET_DATA,
                                       colour.profile.data(), size) != JXL_DEC_SUCCESS) {
        return {};
    }
    return colour;
}

// The alpha channel, when the picture has one, decoded a byte a pixel beside the colour.
void setAlphaBuffer(JxlDecoder* decoder, const JxlBasicInfo& info, std::vector<std::uint8_t>& out) {
    if (info.alpha_bits == 0) {
        return;
    }
    for (std::uint32_t i = 0; i < info.num_extra_channels; ++i) {
        JxlExtraChannelInfo channel{};
        if (JxlDecoderGetExtraChannelInfo(decoder, i, &channel) != JXL_DEC_SUCCESS) {
            invalidFormat("JPEG XL");
        }
        if (channel.type != JXL_CHANNEL_ALPHA) {
            continue;
        }
        const JxlPixelFormat format{1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
        std::size_t needed = 0;
        out.assign(static_cast<std::size_t>(info.xsize) * info.ysize, 255);
        if (JxlDecoderExtraChannelBufferSize(decoder, &format, &needed, i) != JXL_DEC_SUCCESS ||
            needed > out.size() ||
            JxlDecoderSetExtraChannelBuffer(decoder, &format, out.data(), out.size(), i) !=
                JXL_DEC_SUCCESS) {
            invalidFormat("JPEG XL");
        }
        return;
    }
}

// The opacity as DecodedPhoto keeps it, none when every pixel is opaque; premultiplied colour
// is divided out first.
std::unique_ptr<Raster> alphaRaster(const std::vector<std::uint8_t>& opacity, Raster& colour,
                                    bool premultiplied) {
    if (opacity.empty() ||
        std::all_of(opacity.begin(), opacity.end(), [](std::uint8_t a) { return a == 255; })) {
        return nullptr;
    }
    auto alpha = std::make_unique<Raster>(colour.width(), colour.height());
    for (std::int32_t y = 0; y < colour.height(); ++y) {
        const std::uint8_t* a = opacity.data() + static_cast<std::size_t>(y) * colour.width();
        std::uint8_t* c = colour.scanLine(y);
        std::uint8_t* out = alpha->scanLine(y);
        for (std::int32_t x = 0; x < colour.width(); ++x) {
            std::fill_n(out + 3 * x, 3, a[x]);
            if (premultiplied && a[x] > 0 && a[x] < 255) {
                for (int k = 0; k < 3; ++k) {
                    c[3 * x + k] = static_cast<std::uint8_t>(
                        std::min(255, (c[3 * x + k] * 255 + a[x] / 2) / a[x]));
                }
            }
        }
    }
    return alpha;
}

}  // namespace

DecodedPhoto decodeJxlPhoto(Bytes bytes, std::int32_t /*minSide*/) {
    MemoryBudget budget{0, static_cast<std::size_t>(limits().maxJxlDecoderMemory)};
    const FramesCost cost = checkFrames(bytes, budget);
    // libjxl's planes and group buffers take some 6 bytes a pixel beside our raster (and the
    // opacity, a byte a pixel as decoded and a raster of its own), and blending layers more.
    const std::int64_t w = cost.width, h = cost.height;
    const std::int64_t own = cost.alpha ? 7 : 3;
    MemoryReservation memory =
        reserveDecoding((own + 6) * w * h + 8 * h + cost.blendBytes, keptDecodingBytes(w, h, own));
    const DecodeThreads threads;
    const Runner runner = makeRunner(threads.count());  // outlives the decoder that uses it
    const Decoder decoder = makeDecoder(
        bytes, budget, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
    if (JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS) {
        invalidFormat("JPEG XL");
    }
    if (runner && JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner,
                                              runner.get()) != JXL_DEC_SUCCESS) {
        invalidFormat("JPEG XL");
    }

    // Rows of the raster are padded to four bytes, as the decoder's alignment gives them.
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
    JxlBasicInfo info{};
    std::unique_ptr<Raster> raster;
    DataColour colour;
    std::vector<std::uint8_t> opacity;  // the alpha channel, a byte a pixel, when there is one
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) {
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
                invalidFormat("JPEG XL");
            }
            checkImageSize(info.xsize, info.ysize);
        } else if (status == JXL_DEC_COLOR_ENCODING) {
            colour = dataColour(decoder.get(), format);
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
            setAlphaBuffer(decoder.get(), info, opacity);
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
    std::unique_ptr<Raster> alpha = alphaRaster(opacity, *raster, info.alpha_premultiplied != 0);
    if (colour.hdr) {
        convertToSrgb(*raster, *colour.hdr);
    } else {
        convertToSrgb(*raster, colour.profile);
    }
    const int orientation = static_cast<int>(info.orientation);
    std::vector<std::uint8_t>().swap(opacity);
    DecodedPhoto photo(std::move(raster), orientation >= 1 && orientation <= 8 ? orientation : 1);
    photo.alpha = std::move(alpha);
    photo.memory = std::move(memory);
    keepDecodedShare(photo);
    return photo;
}

std::unique_ptr<Picture> readJxl(Bytes bytes) {
    return pictureWithAlpha(decodeJxlPhoto(bytes, 0));
}

}  // namespace quorlen::jxl_module

QUORLEN_MODULE_ENTRY const void* quorlen_jxl_module() {
    using namespace quorlen;
    static const JxlModule table{QUORLEN_MODULE_HEADER(JxlModule), jxl_module::decodeJxlPhoto,
                                 jxl_module::readJxl};
    return &table;
}
