#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "picturefiles/colourprofile.h"
#include "picturefiles/readers/readers.h"
#include "picturefiles/rgbapicture.h"
#include "raster/limits.h"

namespace quorlen {
namespace {

struct Source {
    Bytes bytes;
    toff_t position = 0;
};

tsize_t readProc(thandle_t handle, tdata_t data, tsize_t size) {
    auto* s = static_cast<Source*>(handle);
    if (size < 0 || s->position >= s->bytes.size()) {
        return 0;
    }
    const auto n = std::min<toff_t>(static_cast<toff_t>(size), s->bytes.size() - s->position);
    std::memcpy(data, s->bytes.data() + s->position, n);
    s->position += n;
    return static_cast<tsize_t>(n);
}

tsize_t writeProc(thandle_t, tdata_t, tsize_t) {
    return -1;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<Source*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) {
        base = s->position;
    } else if (whence == SEEK_END) {
        base = s->bytes.size();
    }
    // Offsets are unsigned here; a negative one arrives wrapped and lands far past the end.
    s->position = base + offset;
    return s->position;
}

int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t handle) {
    return static_cast<Source*>(handle)->bytes.size();
}
int mapProc(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void unmapProc(thandle_t, tdata_t, toff_t) {}

// libtiff reports through global handlers; the messages are not shown, the error text is ours.
void quiet(const char*, const char*, va_list) {}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// How many pixels one byte of data can stand for under a compression scheme; 0 where only the
// picture limits hold (fax codes a blank line in a bit or two, and the newer schemes are not
// bounded by a small ratio).
std::int64_t pixelsPerByte(std::uint16_t compression) {
    const Limits& l = limits();
    switch (compression) {
        case COMPRESSION_NONE:
            return 8;
        case COMPRESSION_PACKBITS:
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
            return 8 * l.runLengthExpansion;
        case COMPRESSION_LZW:
            return 8 * l.gifPixelsPerByte;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return 8 * l.deflateExpansion;
        case COMPRESSION_JPEG:
        case COMPRESSION_OJPEG:
            return l.jpegPixelsPerByte;
        default:
            return 0;
    }
}

// The bytes of image data that the file really holds: what its strips or tiles claim, cut to
// what lies inside the file.
std::uint64_t dataBytes(TIFF* tif, std::uint64_t fileSize) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    if (TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) != 1 ||
        TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 ||
        offsets == nullptr || counts == nullptr) {
        return 0;
    }
    std::uint64_t total = 0;
    const std::uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (offsets[i] < fileSize) {
            total += std::min(counts[i], fileSize - offsets[i]);
        }
    }
    return total;
}

}  // namespace

std::unique_ptr<Picture> readTiff(Bytes bytes, const char* shortName) {
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
    Source source{bytes};
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpen("picture", "rm", &source, readProc,
                                                         writeProc, seekProc, closeProc, sizeProc,
                                                         mapProc, unmapProc));
    if (!tif) {
        invalidFormat(shortName);
    }
    std::uint32_t w = 0, h = 0;
    if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) != 1 ||
        TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h) != 1 || w == 0 || h == 0) {
        invalidFormat(shortName);
    }
    checkImageSize(w, h);
    // A file that claims a large picture must hold data enough for it before a picture of that
    // size is made.
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (const std::int64_t ratio = pixelsPerByte(compression);
        ratio > 0 && !declaredSizeFits(w, h, dataBytes(tif.get(), bytes.size()), ratio,
                                       limits().freeDeclaredPixels)) {
        invalidFormat(shortName);
    }
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    const bool alpha = extraCount > 0;

    // libtiff's packed pixels are decoded straight into the picture, whose rows have the same
    // size, and put in its byte order in place: one copy of the picture, never two. libtiff
    // reads a strip or tile at a time, into a buffer for each plane, beside its coded bytes.
    const bool tiled = TIFFIsTiled(tif.get()) != 0;
    const auto chunk = static_cast<std::int64_t>(std::min<std::uint64_t>(
        tiled ? TIFFTileSize64(tif.get()) : TIFFStripSize64(tif.get()), std::uint64_t{1} << 40));
    std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::int64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    MemoryReservation memory =
        reserveDecoding(std::int64_t{4} * w * h + (planes + 1) * chunk, keptDecodingBytes(w, h, 4));
    auto picture =
        std::make_unique<RgbaPicture>(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    static_assert(sizeof(std::uint32_t) == 4);
    if (TIFFReadRGBAImageOriented(tif.get(), w, h,
                                  reinterpret_cast<std::uint32_t*>(picture->row(0)),
                                  ORIENTATION_TOPLEFT, 0) != 1) {
        invalidFormat(shortName);
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = picture->row(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t p;
            std::memcpy(&p, row + 4 * x, 4);
            row[4 * x] = static_cast<std::uint8_t>(TIFFGetB(p));
            row[4 * x + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
            row[4 * x + 2] = static_cast<std::uint8_t>(TIFFGetR(p));
            row[4 * x + 3] = alpha ? static_cast<std::uint8_t>(TIFFGetA(p)) : 255;
        }
    }
    if (alpha) {
        // libtiff hands back premultiplied samples; undo that so blending is not done twice.
        for (std::uint32_t y = 0; y < h; ++y) {
            std::uint8_t* row = picture->row(static_cast<std::int32_t>(y));
            for (std::uint32_t x = 0; x < w; ++x) {
                const unsigned a = row[4 * x + 3];
                for (int c = 0; c < 3 && a > 0 && a < 255; ++c) {
                    row[4 * x + c] = static_cast<std::uint8_t>(
                        std::min(255u, (row[4 * x + c] * 255u + a / 2) / a));
                }
            }
        }
        picture->setTransparent(picture->hasTransparentPixels());
    }
    std::uint32_t profileBytes = 0;
    const std::uint8_t* profile = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &profileBytes, &profile) == 1 &&
        profile != nullptr) {
        convertToSrgb(*picture, std::span<const std::uint8_t>(profile, profileBytes));
    }
    return holding(std::move(picture), std::move(memory), 4);
}

// A DOS EPS file: a binary header (C5 D0 D3 C6) with the offset and length of a TIFF preview,
// which is what is shown.
std::unique_ptr<Picture> readEps(Bytes bytes) {
    ByteReader in(bytes, "EPS");
    if (bytes.size() < 30 || bytes[0] != 0xC5 || bytes[1] != 0xD0 || bytes[2] != 0xD3 ||
        bytes[3] != 0xC6) {
        invalidFormat("EPS");
    }
    in.seek(20);
    const std::uint32_t offset = in.u32le();
    const std::uint32_t length = in.u32le();
    if (offset == 0 || length == 0) {
        invalidFormat("EPS");
    }
    in.seek(offset);
    return readTiff(in.take(length), "EPS");
}

}  // namespace quorlen
