/*
 * Converts lengths between screen pixels, millimetres and print pixels, holding results inside 32
 * bits. Screen conversions take a separate factor for each direction from the screen's own
 * measurements, while print conversions use one resolution for both.
 */
#include "strip/units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorlen {
namespace {

constexpr long double kFallbackPixelsPerMm = 96.0L / 25.4L;

long double factor(std::int32_t px, double mm) {
    // Written as !(mm > 0.0) so that a NaN fails too. A screen without a usable size counts as 96
    // pixels an inch, about 3.78 per millimetre.
    if (px <= 0 || !(mm > 0.0) || !std::isfinite(mm)) {
        return kFallbackPixelsPerMm;
    }
    return static_cast<long double>(px) / static_cast<long double>(mm);
}

// Results beyond 32 bits are held at the range's ends; the layout refuses such pages anyway.
std::int32_t saturate(long double v) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // Compared before the cast, because converting an out-of-range floating value to an integer is
    // undefined.
    if (v <= static_cast<long double>(lo)) {
        return lo;
    }
    if (v >= static_cast<long double>(hi)) {
        return hi;
    }
    return static_cast<std::int32_t>(v);
}

}  // namespace

PixelsPerMmPair PixelsPerMm(const ScreenMetrics& screen) {
    return {factor(screen.widthPx, screen.widthMm), factor(screen.heightPx, screen.heightMm)};
}

SizePair PixelsToMm(std::int32_t w, std::int32_t h, const ScreenMetrics& screen) {
    const auto ppm = PixelsPerMm(screen);
    return {saturate(std::ceil(static_cast<long double>(w) / ppm.across)),
            saturate(std::ceil(static_cast<long double>(h) / ppm.down))};
}

SizePair MmToPixels(std::int32_t w, std::int32_t h, const ScreenMetrics& screen) {
    const auto ppm = PixelsPerMm(screen);
    // At 96 pixels an inch 210 mm is 793.7 pixels, floored to 793, and the 1 taken off gives 792.
    return {saturate(std::floor(static_cast<long double>(w) * ppm.across) - 1.0L),
            saturate(std::floor(static_cast<long double>(h) * ppm.down) - 1.0L)};
}

SizePair MmToPrintPixels(std::int32_t w, std::int32_t h, std::int32_t resolution) {
    const long double perMm = static_cast<long double>(resolution) / 25.4L;
    return {saturate(std::llround(static_cast<long double>(w) * perMm)),
            saturate(std::llround(static_cast<long double>(h) * perMm))};
}

std::int32_t printScaled(std::int32_t px, std::int32_t resolution) {
    if (resolution <= 0 || px == 0) {
        return px;
    }
    const long long scaled =
        std::llround(static_cast<long double>(px) * resolution / kScreenPixelsPerInch);
    // The sign survives: -12 at 300 dots per inch is -37.5, rounded away from zero to -38. A
    // length that would round to 0 stays 1 or -1.
    return saturate(px > 0 ? std::max(1LL, scaled) : std::min(-1LL, scaled));
}

RasterFont printFont(RasterFont font, std::int32_t resolution) {
    font.height = printScaled(font.height, resolution);
    return font;
}

}  // namespace quorlen
