#pragma once

#include <cstdint>

#include "raster/geometry.h"

namespace quorlen {

// The screen as the display reports it. Millimetres are what the desktop says of the monitor;
// a display that reports no physical size is taken to be 96 pixels an inch.
struct ScreenMetrics {
    std::int32_t widthPx = 1920;
    std::int32_t heightPx = 1080;
    double widthMm = 508.0;
    double heightMm = 286.0;
};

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
