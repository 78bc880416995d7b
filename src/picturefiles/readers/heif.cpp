// HEIF, HEIC and AVIF photographs with libheif: the primary image with its transformations
// (rotation, mirroring, cropping) applied, or its thumbnail when that is large enough for the
// size asked for; its colour profile or colour description taken to sRGB.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picturefiles/colourprofile.h"
#include "picturefiles/modules.h"
#include "picturefiles/readers/heifbounds.h"
#include "picturefiles/readers/readers.h"
#include "raster/limits.h"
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

// The colour profile the decoded pixels are in; empty for sRGB.
std::vector<std::uint8_t> colourProfile(const heif_image_handle* handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        if (size == 0 || size > limits().maxColourProfileBytes) {
            return {};
        }
        std::vector<std::uint8_t> profile(size);
        if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) {
            return {};
        }
        return profile;
    }
    heif_color_profile_nclx* raw = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
    const std::unique_ptr<heif_color_profile_nclx, NclxFreer> nclx(raw);  // even on an error
    if (error.code != heif_error_Ok || !nclx) {
        return {};
    }
    const float primaries[6] = {nclx->color_primary_red_x,   nclx->color_primary_red_y,
                                nclx->color_primary_green_x, nclx->color_primary_green_y,
                                nclx->color_primary_blue_x,  nclx->color_primary_blue_y};
    const float white[2] = {nclx->color_primary_white_x, nclx->color_primary_white_y};
    const heif_transfer_characteristics transfer = nclx->transfer_characteristics;
    const ToneCurve curve = transfer == heif_transfer_characteristic_linear ? ToneCurve::kLinear
                            : transfer == heif_transfer_characteristic_ITU_R_BT_2100_0_PQ
                                ? ToneCurve::kPq
                                : ToneCurve::kSrgb;
    return profileFromPrimaries(primaries, white, curve);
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
    convertToSrgb(*decoded.raster, colourProfile(handle));
    return decoded;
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

}  // namespace

DecodedPhoto decodeHeifPhoto(Bytes bytes, std::int32_t minSide) {
    if (bytes.size() < 12) {
        invalidFormat("HEIF");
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
    bounds.checkDecode(chosenId);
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
    // is the size it is shown at.
    const int width = heif_image_handle_get_width(chosen);
    const int height = heif_image_handle_get_height(chosen);
    if (bounds.layered(chosenId) && width > 0 && height > 0 &&
        (decoded.raster->width() != width || decoded.raster->height() != height)) {
        decoded.raster = ResizeBitmap(std::move(decoded.raster), width, height, kLanczos3Filter);
        if (decoded.alpha) {
            decoded.alpha = ResizeBitmap(std::move(decoded.alpha), width, height, kLanczos3Filter);
        }
    }
    DecodedPhoto photo(std::move(decoded.raster), 1);
    photo.alpha = std::move(decoded.alpha);
    return photo;
}

std::unique_ptr<Picture> readHeif(Bytes bytes) {
    return pictureWithAlpha(decodeHeifPhoto(bytes, 0));
}

namespace {

// libheif reads the boxes it needs from the file itself, so a date is found without reading
// the picture data, wherever the EXIF item lies.
struct FileReading {
    RegularFile& file;
    std::int64_t position = 0;
};

heif_reader fileReader() {
    heif_reader reader{};
    reader.reader_api_version = 1;
    reader.get_position = [](void* user) { return static_cast<FileReading*>(user)->position; };
    reader.read = [](void* data, std::size_t size, void* user) {
        auto* reading = static_cast<FileReading*>(user);
        try {
            const std::size_t done =
                reading->file.readAt(static_cast<std::uint64_t>(reading->position),
                                     static_cast<std::uint8_t*>(data), size);
            reading->position += static_cast<std::int64_t>(done);
            return done == size ? 0 : 1;
        } catch (const Error&) {
            return 1;
        }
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

// The file's top-level meta box, where the item table is, read on its own: empty when there is
// none or it is larger than any EXIF block could make it.
std::vector<std::uint8_t> metaBox(RegularFile& file) {
    constexpr int kMostBoxes = 1024;  // a HEIF file has a handful at its top level
    std::uint64_t at = 0;
    for (int boxes = 0; boxes < kMostBoxes && at + 8 <= file.size(); ++boxes) {
        std::uint8_t header[16];
        if (file.readAt(at, header, sizeof header) < 8) {
            return {};
        }
        const auto u32 = [&header](int i) {
            return (std::uint32_t{header[i]} << 24) | (std::uint32_t{header[i + 1]} << 16) |
                   (std::uint32_t{header[i + 2]} << 8) | header[i + 3];
        };
        std::uint64_t size = u32(0);
        if (size == 1) {
            size = (std::uint64_t{u32(8)} << 32) | u32(12);
        } else if (size == 0) {
            size = file.size() - at;
        }
        if (size < 8 || size > file.size() - at) {
            return {};
        }
        if (std::equal(header + 4, header + 8, "meta")) {
            if (size > limits().maxExifBytes) {
                return {};
            }
            std::vector<std::uint8_t> box(size);
            box.resize(file.readAt(at, box.data(), box.size()));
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
    try {
        const std::vector<std::uint8_t> meta = metaBox(file);
        if (meta.empty()) {
            return header;
        }
        const HeifBounds table(meta);
    } catch (const Error&) {
        return header;
    }
    const std::unique_ptr<heif_context, ContextFreer> context(heif_context_alloc());
    FileReading reading{file};
    const heif_reader reader = fileReader();
    if (heif_context_read_from_reader(context.get(), &reader, &reading, nullptr).code !=
        heif_error_Ok) {
        return header;
    }
    heif_image_handle* raw = nullptr;
    const heif_error error = heif_context_get_primary_image_handle(context.get(), &raw);
    const Handle primary(raw);
    if (error.code != heif_error_Ok) {
        return header;
    }
    header.width = heif_image_handle_get_width(primary.get());
    header.height = heif_image_handle_get_height(primary.get());
    const int count = heif_image_handle_get_number_of_metadata_blocks(primary.get(), nullptr);
    std::vector<heif_item_id> ids(static_cast<std::size_t>(std::clamp(count, 0, 64)));
    ids.resize(static_cast<std::size_t>(heif_image_handle_get_list_of_metadata_block_IDs(
        primary.get(), nullptr, ids.data(), static_cast<int>(ids.size()))));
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
        if (xmp && size > limits().maxXmpBytes) {
            header.xmpTooLarge = true;
            continue;
        }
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
    return header;
}

}  // namespace quorlen::heif_module

QUORLEN_MODULE_ENTRY const void* quorlen_heif_module() {
    using namespace quorlen;
    static const HeifModule table{QUORLEN_MODULE_HEADER(HeifModule), heif_module::decodeHeifPhoto,
                                  heif_module::readHeif, heif_module::readHeifHeader};
    return &table;
}
