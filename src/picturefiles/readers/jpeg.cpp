#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "picturefiles/jpeg_errors.h"
// clang-format off
#include <jerror.h>
// clang-format on
#include "picturefiles/colourprofile.h"
#include "picturefiles/jpegpicture.h"
#include "picturefiles/photograph.h"
#include "picturefiles/readers/readers.h"
#include "raster/limits.h"

namespace quorlen {
namespace {

// What the decoder's warnings told: damaged data decodes as far as it can, and is then named.
enum Damage { kIntact = 0, kCorrupt = 1, kEndsEarly = 2 };

struct ReadErrors {
    jpeg::ErrorManager errors;
    int damage = kIntact;
};

void onMessage(j_common_ptr cinfo, int level) {
    if (level != -1) {
        return;  // trace messages, and warnings repeated
    }
    auto* read = reinterpret_cast<ReadErrors*>(cinfo->err);
    switch (cinfo->err->msg_code) {
        case JWRN_JPEG_EOF:
            read->damage = kEndsEarly;
            break;
        case JWRN_HIT_MARKER:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
            read->damage = std::max(read->damage, int{kCorrupt});
            break;
        default:
            break;  // stray bytes between segments and unusual headers decode whole
    }
}

// Returned in place of a decoder message number when a file asks for too much work.
constexpr int kWorkLimit = -2;

// The decoder's progress monitor, with the work of the scans seen so far.
struct Progress {
    jpeg_progress_mgr base;
    int scan = 0;
    std::int64_t scanBlocks = 0;
};

// What a scan costs the decoder for each block it covers, in blocks of a first scan. A
// refinement of AC coefficients visits every coefficient of its band in every block for a
// correction bit, even in an end-of-band run; libjpeg-turbo spends about as much on twelve of
// those visits as on the whole of a block in a first scan.
std::int64_t scanCostPerBlock(const jpeg_decompress_struct& d) {
    if (d.Ah == 0 || d.Ss == 0) {
        return 1;
    }
    return 1 + (std::int64_t{d.Se} - d.Ss + 1) / 12;
}

void onProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) {
        return;
    }
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* progress = reinterpret_cast<Progress*>(cinfo->progress);
    if (d->input_scan_number == progress->scan) {
        return;
    }
    progress->scan = d->input_scan_number;
    if (d->comps_in_scan > 0) {
        progress->scanBlocks += std::int64_t{d->MCUs_per_row} * d->MCU_rows_in_scan *
                                std::max(d->blocks_in_MCU, 1) * scanCostPerBlock(*d);
    }
    if (progress->scan > limits().maxJpegScans ||
        progress->scanBlocks > limits().maxJpegScanBlocks) {
        cinfo->err->msg_code = kWorkLimit;
        cinfo->err->error_exit(cinfo);
    }
}

[[noreturn]] void jpegError(int code) {
    if (code == kWorkLimit) {
        workLimitExceeded("JPEG");
    }
    throw Error("JPEG error #" + std::to_string(code));
}

struct HeaderInfo {
    std::int32_t width;
    std::int32_t height;
    bool arithmetic;                // arithmetic-coded rather than Huffman-coded
    bool cmyk;                      // four channels: CMYK, or YCCK that the decoder makes CMYK
    bool inverted;                  // CMYK stored inverted, as Adobe's encoders write it
    std::int64_t coefficientBytes;  // JpegPicture::m_coefficientBytes
};

struct DecodeTarget {
    std::uint8_t* pixels;
    std::int64_t stride;
    std::int32_t width;
    std::int32_t height;
};

void setUp(jpeg_decompress_struct& cinfo, ReadErrors& read, Progress& progress) {
    jpeg::ErrorManager& errors = read.errors;
    jpeg::attach(cinfo.err, errors);
    errors.base.emit_message = onMessage;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = limits().maxJpegDecoderMemory;
    progress.base.progress_monitor = onProgress;
    cinfo.progress = &progress.base;
}

// Kept free of objects with destructors: the decoder leaves this function through longjmp on
// errors. Returns 0 or the decoder's message number. An embedded colour profile is handed out
// in `icc` (malloc'ed, the caller frees it even on failure).
int readHeader(const std::uint8_t* data, std::size_t size, HeaderInfo* out, JOCTET** icc,
               unsigned int* iccLength) {
    jpeg_decompress_struct cinfo;
    ReadErrors read;
    Progress progress;
    setUp(cinfo, read, progress);
    if (setjmp(read.errors.jump) != 0) {
        const int code = read.errors.base.msg_code;
        jpeg_destroy_decompress(&cinfo);
        return code == 0 ? -1 : code;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    out->width = static_cast<std::int32_t>(cinfo.image_width);
    out->height = static_cast<std::int32_t>(cinfo.image_height);
    out->arithmetic = cinfo.arith_code != 0;
    out->cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    out->inverted = cinfo.saw_Adobe_marker != 0;
    out->coefficientBytes = 0;
    if (cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info& component = cinfo.comp_info[c];
            const auto roundUp = [](std::int64_t n, std::int64_t to) {
                return (n + to - 1) / to * to;
            };
            out->coefficientBytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                                     roundUp(component.height_in_blocks, component.v_samp_factor) *
                                     static_cast<std::int64_t>(sizeof(JBLOCK));
        }
    }
    jpeg_read_icc_profile(&cinfo, icc, iccLength);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

std::uint8_t multiply(unsigned a, unsigned b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// As readHeader. `scratch` holds one row of four-channel samples for CMYK files, which go
// through `cmykProfile` when it is given and usable; what the data's damage was is handed out
// in `damage`.
int decode(const std::uint8_t* data, std::size_t size, int scale, const DecodeTarget* target,
           std::uint8_t* scratch, const CmykToSrgb* cmykProfile, int* damage) {
    jpeg_decompress_struct cinfo;
    ReadErrors read;
    Progress progress;
    setUp(cinfo, read, progress);
    if (setjmp(read.errors.jump) != 0) {
        const int code = read.errors.base.msg_code;
        jpeg_destroy_decompress(&cinfo);
        return code == 0 ? -1 : code;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(scale);
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    const bool fourChannels =
        cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = fourChannels ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    if (static_cast<std::int32_t>(cinfo.output_width) != target->width ||
        static_cast<std::int32_t>(cinfo.output_height) != target->height) {
        jpeg_destroy_decompress(&cinfo);
        return JERR_IMAGE_TOO_BIG;
    }
    // Adobe's encoders store CMYK inverted.
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* row = target->pixels + target->stride * cinfo.output_scanline;
        JSAMPROW rows[1] = {fourChannels ? scratch : row};
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (fourChannels && cmykProfile != nullptr && cmykProfile->usable()) {
            cmykProfile->convertRow(scratch, row, target->width);
        } else if (fourChannels) {
            for (std::int32_t x = 0; x < target->width; ++x) {
                unsigned c = scratch[4 * x], m = scratch[4 * x + 1], yl = scratch[4 * x + 2],
                         k = scratch[4 * x + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yl = 255 - yl;
                    k = 255 - k;
                }
                row[3 * x] = multiply(yl, k);
                row[3 * x + 1] = multiply(m, k);
                row[3 * x + 2] = multiply(c, k);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    *damage = read.damage;
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

std::int32_t scaled(std::int32_t full, int scale) {
    return (full + scale - 1) / scale;
}

}  // namespace

JpegPicture::JpegPicture(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {
    HeaderInfo header{};
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    const int code = readHeader(m_bytes.data(), m_bytes.size(), &header, &icc, &iccLength);
    const std::unique_ptr<JOCTET, decltype(&std::free)> profile(icc, &std::free);
    if (code != 0) {
        jpegError(code);
    }
    // A tiny file that claims a huge picture is refused before a raster of that size is made.
    // Huffman coding spends at least a bit on every block of every scan that covers it, so a
    // byte stands for a bounded number of pixels. Arithmetic coding can code a flat picture in
    // a few bytes, so its bound comes from what photographs need, not from what the coding
    // allows, and a file beyond it is refused as too much work for its size.
    checkImageSize(header.width, header.height);
    if (!header.arithmetic &&
        !declaredSizeFits(header.width, header.height, m_bytes.size(), limits().jpegPixelsPerByte,
                          limits().freeDeclaredPixels)) {
        invalidFormat("JPEG");
    }
    if (header.arithmetic &&
        !declaredSizeFits(header.width, header.height, m_bytes.size(),
                          limits().jpegArithmeticPixelsPerByte, limits().freeDeclaredPixels)) {
        workLimitExceeded("JPEG");
    }
    m_fullWidth = header.width;
    m_fullHeight = header.height;
    m_cmyk = header.cmyk;
    m_inverted = header.inverted;
    m_coefficientBytes = header.coefficientBytes;
    if (icc != nullptr && iccLength <= limits().maxColourProfileBytes) {
        m_profile.assign(icc, icc + iccLength);
    }
}

void JpegPicture::setScale(int denominator) {
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8) {
        throw Error("JPEG decoding scale must be 1/1, 1/2, 1/4 or 1/8");
    }
    if (denominator != m_scale) {
        m_scale = denominator;
        m_decoded.reset();
        m_decodedMemory = MemoryReservation();
    }
}

std::int32_t JpegPicture::width() const {
    return scaled(m_fullWidth, m_scale);
}
std::int32_t JpegPicture::height() const {
    return scaled(m_fullHeight, m_scale);
}

std::unique_ptr<Raster> JpegPicture::takeDecoded() {
    decoded();
    m_decodedMemory.shrinkTo(keptDecodingBytes(width(), height(), 3));
    m_decoded->holdMemory(std::move(m_decodedMemory));
    return std::move(m_decoded);
}

const Raster& JpegPicture::decoded() const {
    if (!m_decoded) {
        // Besides the file's bytes, the coefficients and the raster, the decoder keeps a few
        // rows of samples for each component.
        constexpr std::int64_t kRowBytesPerColumn = 256;
        const std::int64_t w = width(), h = height();
        const auto file = static_cast<std::int64_t>(m_bytes.size());
        MemoryReservation memory =
            reserveDecoding(file + m_coefficientBytes + Raster::strideFor(width()) * h +
                                kRowBytesPerColumn * fullWidth(),
                            file + keptDecodingBytes(w, h, 3));
        auto raster = std::make_unique<Raster>(width(), height());
        const DecodeTarget target{raster->bits(), raster->stride(), raster->width(),
                                  raster->height()};
        std::vector<std::uint8_t> scratch(std::size_t(4) * static_cast<std::size_t>(width()));
        // Without a usable CMYK profile the inks are mixed plainly, as they always were.
        std::optional<CmykToSrgb> cmyk;
        if (m_cmyk) {
            cmyk.emplace(m_profile, m_inverted);
        }
        int damage = kIntact;
        const int code = decode(m_bytes.data(), m_bytes.size(), m_scale, &target, scratch.data(),
                                cmyk ? &*cmyk : nullptr, &damage);
        if (code != 0) {
            jpegError(code);
        }
        if (!cmyk || !cmyk->usable()) {
            convertToSrgb(*raster, m_profile);
        }
        m_damage = damage == kEndsEarly ? "the picture ends early"
                   : damage == kCorrupt ? "its picture data is corrupt"
                                        : "";
        m_decoded = std::move(raster);
        memory.shrinkTo(file + keptDecodingBytes(w, h, 3));
        m_decodedMemory = std::move(memory);
    }
    return *m_decoded;
}

void JpegPicture::drawOnto(Raster& target, std::int32_t x, std::int32_t y) const {
    decoded().drawOnto(target, x, y);
}

int jpegScaleFor(std::int32_t w, std::int32_t h, std::int32_t minSide) {
    if (minSide <= 0) {
        return 1;
    }
    const std::int32_t t = std::min(w, h) / minSide;
    return t >= 8 ? 8 : t >= 4 ? 4 : t >= 2 ? 2 : 1;
}

DecodedPhoto decodeJpegPhoto(Bytes bytes, std::int32_t minSide) {
    JpegPicture picture(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    picture.setScale(jpegScaleFor(picture.fullWidth(), picture.fullHeight(), minSide));
    // Braced initialisers run in order: the damage is known once the picture is decoded.
    return {picture.takeDecoded(), exifOrientation(bytes), picture.damage()};
}

std::unique_ptr<Picture> readJpeg(Bytes bytes) {
    return std::make_unique<JpegPicture>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace quorlen
