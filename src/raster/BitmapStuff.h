#pragma once

// The raster toolkit: creation, fills and frames, bevels, conversion of pictures, quarter
// turns, tiling, filtered resampling and sharpening. Every function that returns a raster
// returns a new one that the caller owns.

#include <cstdint>
#include <memory>

#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/picture.h"
#include "raster/raster.h"
#include "raster/resample.h"
#include "raster/sharpen.h"
#include "raster/text.h"

namespace quorlen {

// The fill colour that leaves a new raster white.
inline constexpr Colour kNoFill{0xFFFFFFFFu};

// (0, 0, width, height).
Rect BitmapRect(const Raster& raster);
// A new empty raster.
std::unique_ptr<Raster> NewBitmap24();
// A new raster of the size, filled with the colour unless it is kNoFill.
std::unique_ptr<Raster> CreateBitmap24(std::int32_t width, std::int32_t height, Colour fill);
std::unique_ptr<Raster> CreateBitmapOfSize(SizePair size, Colour fill);

// Every pixel takes the colour; the brush keeps it afterwards.
void FillBitmap(Raster& raster, Colour colour);
// The outermost ring of pixels takes the colour (the `width` outermost rings, for pages drawn
// at a print resolution).
void FrameBitmap(Raster& raster, Colour colour, int width = 1);
// A two-pixel bevel: in each ring the left column and top row in the top colour, the right
// column and bottom row in the bottom colour (`rings` rings at a print resolution, as many as
// the sides hold).
void Frame3DBitmap(Raster& raster, Colour top, Colour bottom, int rings = 2);

// A new raster holding the picture, with its palette and transparency; null for no picture.
std::unique_ptr<Raster> GraphicToBitmap(const Picture* picture);

// A quarter turn to the right (left); the source is left as it was.
std::unique_ptr<Raster> RotateClockwise(const Raster& source);
std::unique_ptr<Raster> RotateAnticlockwise(const Raster& source);

// Tiles the picture over the target from its top-left corner. Never reports: false when there
// is no target or picture or anything fails, with what was drawn before left in place.
bool TileGraphic(Raster* target, const Picture* picture) noexcept;

}  // namespace quorlen
