/*
 * Decodes the first image of a GIF held in memory into a picture the size of the logical screen,
 * four bytes a pixel. giflib pulls its input through a callback that advances a shared position,
 * which the decoder also reads to measure how much data is left for the image. Records are taken
 * in file order up to the first image descriptor, noting a transparent index on the way. Only then
 * are sizes checked, the whole screen filled and the frame's lines drawn over it.
 */
#include <gif_lib.h>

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
    std::size_t position = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* source = static_cast<Source*>(gif->UserData);
    // A request past the end is cut to what remains, so the position never passes the size and the
    // subtraction cannot wrap. With 10 bytes left and 256 wanted, 10 are delivered, and the next
    // call returns 0.
    const std::size_t n =
        std::min(static_cast<std::size_t>(wanted), source->bytes.size() - source->position);
    if (n > 0) {
        std::memcpy(out, source->bytes.data() + source->position, n);
    }
    source->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

}  // namespace

// The first frame on the logical screen; the transparent index of its graphic control block
// makes the picture transparent.
std::unique_ptr<Picture> readGif(Bytes bytes) {
    // giflib keeps this address in UserData, so the source is declared before the handle and
    // destroyed after it.
    Source source{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, readFromMemory, &error));
    if (!gif) {
        invalidFormat("GIF");
    }
    // Pixel indices run from 0 to 255, so -1 matches none of them.
    int transparentIndex = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            invalidFormat("GIF");
        }
        if (record == TERMINATE_RECORD_TYPE) {
            invalidFormat("GIF");  // no image at all
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                invalidFormat("GIF");
            }
            // The first byte of a block is its length and the data follows. A later control block
            // before the image replaces the index of an earlier one.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                    transparentIndex = control.TransparentColor;
                }
            }
            // The remaining sub-blocks must be read up to the null one, or the next record type
            // would be taken from the middle of the extension.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    invalidFormat("GIF");
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) {
            continue;
        }
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            invalidFormat("GIF");
        }
        break;
    }
    const GifImageDesc& frame = gif->Image;
    // The frame's own colour map wins over the screen's.
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0) {
        invalidFormat("GIF");
    }
    std::int32_t w = gif->SWidth > 0 ? gif->SWidth : frame.Width;
    std::int32_t h = gif->SHeight > 0 ? gif->SHeight : frame.Height;
    // A file far too short for its frame is refused before a picture of its size is made; the
    // logical screen is filled too, so it is held to the same measure.
    const std::uint64_t data = bytes.size() - source.position + 1;
    const std::int64_t perByte = limits().gifPixelsPerByte;
    if (!declaredSizeFits(frame.Width, frame.Height, data, perByte) ||
        !declaredSizeFits(w, h, data, perByte, limits().freeDeclaredPixels)) {
        invalidFormat("GIF");
    }

    Palette palette;
    for (int i = 0; i < colours->ColorCount; ++i) {
        palette.push_back(
            {colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue});
    }
    MemoryReservation memory = reserveDecoding(0, keptDecodingBytes(w, h, 4));
    auto picture = std::make_unique<RgbaPicture>(w, h);
    const bool transparent = transparentIndex >= 0;
    // Around the frame: transparent when the frame has a transparent colour, else the
    // background colour.
    const int background = gif->SBackGroundColor < colours->ColorCount ? gif->SBackGroundColor : 0;
    // Pixels the frame does not cover, or skips as transparent, keep this fill.
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = picture->row(y);
        for (std::int32_t x = 0; x < w; ++x) {
            const Rgb c = palette[static_cast<std::size_t>(background)];
            row[4 * x] = c.b;
            row[4 * x + 1] = c.g;
            row[4 * x + 2] = c.r;
            row[4 * x + 3] = transparent ? 0 : 255;
        }
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    auto storeLine = [&](std::int32_t fy) {
        const std::int64_t y = std::int64_t{frame.Top} + fy;
        if (y < 0 || y >= h) {
            return;
        }
        std::uint8_t* row = picture->row(static_cast<std::int32_t>(y));
        for (std::int32_t fx = 0; fx < frame.Width; ++fx) {
            const std::int64_t x = std::int64_t{frame.Left} + fx;
            const int index = line[static_cast<std::size_t>(fx)];
            // Columns right of the screen are dropped: with Left 90 and a screen 100 wide, only
            // the first 10 pixels of a line are stored.
            if (x >= w || index == transparentIndex) {
                continue;
            }
            // A map may hold fewer colours than the indices can name; index 5 in a map of 4
            // becomes opaque black.
            const Rgb c = index < colours->ColorCount ? palette[static_cast<std::size_t>(index)]
                                                      : Rgb{0, 0, 0};
            std::uint8_t* p = row + 4 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = 255;
        }
    };
    auto readLine = [&](std::int32_t fy) {
        // Lines come from the decompressor strictly in sequence, so one that falls off the screen
        // is still read.
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
            invalidFormat("GIF");
        }
        storeLine(fy);
    };
    // Interlaced lines arrive in four passes: for a height of 10, rows 0 8, then 4, then 2 6, then
    // 1 3 5 7 9.
    if (frame.Interlace) {
        const std::int32_t starts[] = {0, 4, 2, 1};
        const std::int32_t steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (std::int32_t y = starts[pass]; y < frame.Height; y += steps[pass]) {
                readLine(y);
            }
        }
    } else {
        for (std::int32_t y = 0; y < frame.Height; ++y) {
            readLine(y);
        }
    }
    // Moved out only now, since storeLine looks colours up in it.
    picture->setPalette(std::move(palette));
    picture->setTransparent(transparent);
    return holding(std::move(picture), std::move(memory), 4);
}

}  // namespace quorlen
