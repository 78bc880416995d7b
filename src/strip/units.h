#pragma once

#include <cstdint>

#include "raster/geometry.h"
#include "raster/screen.h"
#include "raster/text.h"

namespace quorlen {

// Pixels per millimetre across and down, in extended precision.
struct PixelsPerMmPair {
    long double across;
    long double down;
};

PixelsPerMmPair PixelsPerMm(const ScreenMetrics& screen);

// Ceiling of each side divided by the pixels per millimetre in its direction.
SizePair PixelsToMm(std::int32_t w, std::int32_t h, const ScreenMetrics& screen);
// Floor of each side times the pixels per millimetre in its direction, minus 1.
SizePair MmToPixels(std::int32_t w, std::int32_t h, const ScreenMetrics& screen);

// Pages for print: a resolution in dots per inch, 0 for the screen's pixels. Text, frames and
// spaces are drawn as on a screen of 96 pixels an inch and scaled by resolution / 96, so that a
// printed sheet looks like the screen's, only sharper.
inline constexpr std::int32_t kScreenPixelsPerInch = 96;
inline constexpr std::int32_t kLowestPrintResolution = 72;
inline constexpr std::int32_t kHighestPrintResolution = 1200;

// Millimetres at a print resolution, rounded to the nearest pixel (A4 at 300 is 3508 x 2480).
SizePair MmToPrintPixels(std::int32_t w, std::int32_t h, std::int32_t resolution);
// A length in screen pixels at the resolution (unchanged for the screen), at least 1 when it
// was.
std::int32_t printScaled(std::int32_t px, std::int32_t resolution);
// A font's pixel height at the resolution.
RasterFont printFont(RasterFont font, std::int32_t resolution);

}  // namespace quorlen
