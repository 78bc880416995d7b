#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "picturefiles/colourprofile.h"
#include "picturefiles/readers/readers.h"
#include "picturefiles/rgbapicture.h"
#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

struct MemoryInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

void readInput(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (length > input->size - input->position) {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, input->data + input->position, length);
    input->position += length;
}

void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

// The simplified reading interface passes iCCP by, so the chunks before the picture data are
// read once more for it. Kept free of objects with destructors: libpng leaves through longjmp on
// errors. Copies the profile, when there is one within `most` bytes, into `profile`, and tells
// whether the file also declares a gamma of its own (gAMA without sRGB).
void readProfile(const std::uint8_t* data, std::size_t size, std::size_t most,
                 std::vector<std::uint8_t>* profile, bool* ownGamma) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png == nullptr) {
        return;
    }
    png_infop info = png_create_info_struct(png);
    MemoryInput input{data, size, 0};
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    // Only the colour chunks are read: libpng would otherwise inflate and keep every text chunk
    // (a few kilobytes of XMP each can inflate to megabytes), and decompressed chunks may not
    // grow past the profile limit.
    static constexpr png_byte kColourChunks[] = {'i', 'C', 'C', 'P', 0,   'g', 'A', 'M',
                                                 'A', 0,   's', 'R', 'G', 'B', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kColourChunks, 3);
    png_set_chunk_malloc_max(png, most + 1);
    png_set_read_fn(png, &input, readInput);
    png_read_info(png, info);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep bytes = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &bytes, &length) == PNG_INFO_iCCP &&
        bytes != nullptr && length > 0 && length <= most) {
        profile->assign(bytes, bytes + length);
    }
    *ownGamma = png_get_valid(png, info, PNG_INFO_gAMA) != 0 &&
                png_get_valid(png, info, PNG_INFO_sRGB) == 0;
    png_destroy_read_struct(&png, &info, nullptr);
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Compressed text (zTXt, iTXt) that libpng's simplified interface would inflate as it reads,
// though no text is needed for the picture: a few kilobytes of XMP can inflate to megabytes.
bool isText(const std::uint8_t* kind) {
    return std::memcmp(kind, "zTXt", 4) == 0 || std::memcmp(kind, "iTXt", 4) == 0;
}

// Calls `chunk` with where each chunk starts and its length until it returns false or the chunks
// end.
template <typename Bytes, typename Chunk>
void eachChunk(Bytes& bytes, Chunk chunk) {
    std::size_t at = 8;  // past the signature
    while (bytes.size() >= at + 12) {
        const std::uint32_t length = bigEndian(&bytes[at]);
        if (length > bytes.size() - at - 12 || !chunk(at, length)) {
            return;
        }
        at += 12 + std::size_t{length};
    }
}

bool holdsCompressedText(Bytes bytes) {
    bool found = false;
    eachChunk(bytes, [&](std::size_t at, std::uint32_t) {
        found = isText(&bytes[at + 4]);
        return !found;
    });
    return found;
}

// The file with its compressed text chunks, and when `gamma` its gAMA chunks, renamed to chunks
// that readers pass by unread (their checksums made anew): a colour profile overrides the file's
// gamma, which the simplified interface would otherwise apply before the profile is.
std::vector<std::uint8_t> withChunksPassedBy(Bytes bytes, bool gamma) {
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    eachChunk(copy, [&](std::size_t at, std::uint32_t length) {
        std::uint8_t* kind = &copy[at + 4];
        const bool gammaChunk = std::memcmp(kind, "gAMA", 4) == 0;
        if ((gamma && gammaChunk) || isText(kind)) {
            kind[3] = gammaChunk ? 'a' : 'x';
            const auto crc = static_cast<std::uint32_t>(crc32(0, kind, 4 + length));
            for (int i = 0; i < 4; ++i) {
                copy[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
            }
        }
        return true;
    });
    return copy;
}

}  // namespace

std::unique_ptr<Picture> readPng(Bytes bytes) {
    std::vector<std::uint8_t> profile;
    bool ownGamma = false;
    readProfile(bytes.data(), bytes.size(),
                static_cast<std::size_t>(limits().maxColourProfileBytes), &profile, &ownGamma);
    std::vector<std::uint8_t> passedBy;
    const bool gamma = ownGamma && describesPixels(profile);
    if (gamma || holdsCompressedText(bytes)) {
        passedBy = withChunksPassedBy(bytes, gamma);
        bytes = passedBy;
    }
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
    // The picture, and libpng's rows (of up to 16-bit samples: the current one and the one above).
    const std::int64_t own = alpha ? 4 : 3;
    MemoryReservation memory =
        reserveDecoding(own * w * h + 8 * h + 32 * std::int64_t{w}, keptDecodingBytes(w, h, own));
    if (alpha) {
        auto picture = std::make_unique<RgbaPicture>(w, h);
        if (png_image_finish_read(&image, nullptr, picture->row(0), 4 * w, nullptr) == 0) {
            invalidFormat("PNG");
        }
        convertToSrgb(*picture, profile);
        // An alpha channel whose pixels are all opaque leaves the picture opaque, as with the
        // other formats that carry alpha.
        picture->setTransparent(picture->hasTransparentPixels());
        return holding(std::move(picture), std::move(memory), own);
    }
    auto raster = std::make_unique<Raster>(w, h);
    if (png_image_finish_read(&image, nullptr, raster->bits(),
                              static_cast<png_int_32>(raster->stride()), nullptr) == 0) {
        invalidFormat("PNG");
    }
    convertToSrgb(*raster, profile);
    return holding(std::move(raster), std::move(memory), own);
}

}  // namespace quorlen
