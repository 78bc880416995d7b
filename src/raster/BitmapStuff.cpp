/*
 * Makes new rasters, paints fills, frames and bevels on them, turns them by a quarter and tiles
 * pictures over them. CreateBitmap24 is the common base: the turns and GraphicToBitmap both get
 * their result from it unfilled, then write the pixels themselves. Painting goes through the
 * raster's own brush or pen, so the colour set for a fill or a frame stays selected afterwards.
 * TileGraphic may first turn its picture into a raster through GraphicToBitmap.
 */
#include "raster/BitmapStuff.h"

#include <algorithm>

namespace quorlen {
namespace {

// Square blocks keep both the rows read and the rows written in the cache while turning.
constexpr std::int32_t kTurnBlock = 64;

// A template argument of rotate, so the direction is settled at compile time and the pixel loops
// never test it.
enum class Turn { Clockwise, Anticlockwise };

// Works block by block: each block's source rows stay in the cache while the result rows are
// written front to back.
template <Turn turn>
std::unique_ptr<Raster> rotate(const Raster& source) {
    const std::int32_t w = source.width();
    const std::int32_t h = source.height();
    // Height and width change places. The transparency flag is carried over even for an empty
    // source, but the palette is not.
    auto result = CreateBitmap24(h, w, kNoFill);
    result->setTransparent(source.transparent());
    if (source.empty()) {
        return result;
    }
    const std::uint8_t* from = source.bits();
    std::uint8_t* to = result->bits();
    // Strides are 64-bit so that row offsets in a very large raster don't overflow, and signed
    // because a clockwise turn steps backwards through the source.
    const std::int64_t fromStride = source.stride();
    const std::int64_t toStride = result->stride();
    for (std::int32_t x0 = 0; x0 < w; x0 += kTurnBlock) {
        const std::int32_t x1 = std::min(w, x0 + kTurnBlock);
        for (std::int32_t y0 = 0; y0 < h; y0 += kTurnBlock) {
            const std::int32_t y1 = std::min(h, y0 + kTurnBlock);
            for (std::int32_t x = x0; x < x1; ++x) {
                // Clockwise, source (x, y) goes to (h - 1 - y, x): result row x, read from the
                // bottom source row up. Anticlockwise it goes to (y, w - 1 - x).
                std::uint8_t* out;
                const std::uint8_t* in;
                std::int64_t step;
                if constexpr (turn == Turn::Clockwise) {
                    // With h = 100 the block y0 = 0, y1 = 64 starts at result column 36 and reads
                    // source row 63 first, since 100 - 1 - 63 = 36. The last block, y1 = 100,
                    // starts at column 0 with row 99.
                    out = to + toStride * x + 3 * std::int64_t{h - y1};
                    in = from + fromStride * (y1 - 1) + 3 * std::int64_t{x};
                    step = -fromStride;
                } else {
                    out = to + toStride * (w - 1 - x) + 3 * std::int64_t{y0};
                    in = from + fromStride * y0 + 3 * std::int64_t{x};
                    step = fromStride;
                }
                for (std::int32_t n = y1 - y0; n > 0; --n) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out += 3;
                    in += step;
                }
            }
        }
    }
    return result;
}

}  // namespace

Rect BitmapRect(const Raster& raster) {
    return {0, 0, raster.width(), raster.height()};
}

std::unique_ptr<Raster> NewBitmap24() {
    return std::make_unique<Raster>();
}

std::unique_ptr<Raster> CreateBitmap24(std::int32_t width, std::int32_t height, Colour fill) {
    auto raster = NewBitmap24();
    raster->setSize(width, height);
    // Any other colour also stays behind as the new raster's brush.
    if (fill != kNoFill) {
        FillBitmap(*raster, fill);
    }
    return raster;
}

std::unique_ptr<Raster> CreateBitmapOfSize(SizePair size, Colour fill) {
    return CreateBitmap24(size.width, size.height, fill);
}

void FillBitmap(Raster& raster, Colour colour) {
    raster.setBrushColour(colour);
    raster.fillRect(BitmapRect(raster));
}

void FrameBitmap(Raster& raster, Colour colour, int width) {
    raster.setBrushColour(colour);
    const Rect all = BitmapRect(raster);
    // Stops once the rings meet in the middle: a shorter side of 5 takes k = 0, 1 and 2, the last
    // being a rectangle one pixel across.
    for (int k = 0; k < width && 2 * k < std::min(all.right, all.bottom); ++k) {
        raster.frameRect({all.left + k, all.top + k, all.right - k, all.bottom - k});
    }
}

void Frame3DBitmap(Raster& raster, Colour top, Colour bottom, int rings) {
    const std::int32_t w = raster.width();
    const std::int32_t h = raster.height();
    // Ring k needs sides of at least 2k + 1 pixels (a side shorter than 3 holds one ring).
    rings = std::min(rings, (std::min(w, h) + 1) / 2);
    for (int k = 0; k < rings; ++k) {
        const std::int32_t l = k;
        const std::int32_t t = k;
        const std::int32_t r = w - 1 - k;
        const std::int32_t b = h - 1 - k;
        raster.setPenColour(top);
        // Both loops stop short of the far end, leaving the top-right and bottom-left corners to
        // the bottom colour. A ring of a single pixel gets the bottom colour only.
        for (std::int32_t y = t; y < b; ++y) {
            raster.penPixel(l, y);
        }
        for (std::int32_t x = l; x < r; ++x) {
            raster.penPixel(x, t);
        }
        raster.setPenColour(bottom);
        for (std::int32_t y = t; y <= b; ++y) {
            raster.penPixel(r, y);
        }
        for (std::int32_t x = l; x <= r; ++x) {
            raster.penPixel(x, b);
        }
    }
}

std::unique_ptr<Raster> GraphicToBitmap(const Picture* picture) {
    if (picture == nullptr) {
        return nullptr;
    }
    auto raster = CreateBitmap24(picture->width(), picture->height(), kNoFill);
    raster->draw(0, 0, *picture);
    raster->setPalette(picture->palette());
    raster->setTransparent(picture->transparent());
    return raster;
}

std::unique_ptr<Raster> RotateClockwise(const Raster& source) {
    return rotate<Turn::Clockwise>(source);
}

std::unique_ptr<Raster> RotateAnticlockwise(const Raster& source) {
    return rotate<Turn::Anticlockwise>(source);
}

bool TileGraphic(Raster* target, const Picture* picture) noexcept {
    if (target == nullptr || picture == nullptr) {
        return false;
    }
    try {
        // An opaque raster is tiled as it is: a copy of a large background would double its
        // memory for nothing.
        std::unique_ptr<Raster> copy;
        const auto* tile = dynamic_cast<const Raster*>(picture);
        if (tile == nullptr || tile->transparent()) {
            // Drawn into a raster once, not again for each tile; copy owns it and must outlive the
            // loops, as tile only points to it.
            copy = GraphicToBitmap(picture);
            tile = copy.get();
        }
        const std::int32_t tw = tile->width();
        const std::int32_t th = tile->height();
        if (tw <= 0 || th <= 0) {
            return false;
        }
        // The extra one covers the remainder: a target 100 wide with tiles of 30 gets 4 columns,
        // at 0, 30, 60 and 90. When the width divides evenly, the last column starts just past the
        // right edge.
        const std::int32_t columns = target->width() / tw + 1;
        const std::int32_t rows = target->height() / th + 1;
        for (std::int32_t a = 0; a < columns; ++a) {
            for (std::int32_t b = 0; b < rows; ++b) {
                target->draw(a * tw, b * th, *tile);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace quorlen
