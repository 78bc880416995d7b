#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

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
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    const bool alpha = extraCount > 0;

    std::vector<std::uint32_t> abgr(static_cast<std::size_t>(w) * h);
    if (TIFFReadRGBAImageOriented(tif.get(), w, h, abgr.data(), ORIENTATION_TOPLEFT, 0) != 1) {
        invalidFormat(shortName);
    }
    auto picture =
        std::make_unique<RgbaPicture>(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = picture->row(static_cast<std::int32_t>(y));
        const std::uint32_t* from = abgr.data() + static_cast<std::size_t>(y) * w;
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t p = from[x];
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
    return picture;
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
