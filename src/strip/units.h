#pragma once

#include <cstdint>

#include "raster/geometry.h"
#include "raster/screen.h"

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

}  // namespace quorlen
