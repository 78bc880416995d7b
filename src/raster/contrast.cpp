/*
 * Picks black or white text by the pixels it will cover. Channel bytes become linear light through
 * a table built on first use, the box's pixels are averaged into one luminance, and that mean is
 * tried against both candidates by contrast ratio. Colours other than kColourByBackground come
 * back untouched, system references included, without the raster being read.
 */
#include "raster/contrast.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorlen {
namespace {

// Each 8-bit level's linear light, made once.
const std::array<double, 256>& linearLevels() {
    static const std::array<double, 256> levels = [] {
        std::array<double, 256> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double c = static_cast<double>(i) / 255.0;
            out[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return out;
    }();
    return levels;
}

}  // namespace

double relativeLuminance(Rgb colour) {
    const auto& linear = linearLevels();
    return 0.2126 * linear[colour.r] + 0.7152 * linear[colour.g] + 0.0722 * linear[colour.b];
}

double contrastRatio(double luminance, double other) {
    const double lighter = std::max(luminance, other);
    const double darker = std::min(luminance, other);
    return (lighter + 0.05) / (darker + 0.05);
}

double meanLuminance(const Raster& raster, Rect box) {
    const std::int32_t left = std::max(box.left, 0);
    const std::int32_t top = std::max(box.top, 0);
    const std::int32_t right = std::min(box.right, raster.width());
    const std::int32_t bottom = std::min(box.bottom, raster.height());
    if (left >= right || top >= bottom) {
        return 1.0;
    }
    // Averages linear light, not channel bytes: a box half black and half white gives 0.5, while a
    // grey of 128 gives about 0.216.
    const auto& linear = linearLevels();
    double sum = 0;
    for (std::int32_t y = top; y < bottom; ++y) {
        const std::uint8_t* row = raster.scanLine(y);
        for (std::int32_t x = left; x < right; ++x) {
            const std::uint8_t* p = row + 3 * x;  // blue, green, red
            sum += 0.2126 * linear[p[2]] + 0.7152 * linear[p[1]] + 0.0722 * linear[p[0]];
        }
    }
    return sum / (static_cast<double>(right - left) * (bottom - top));
}

Colour readableOn(double luminance) {
    constexpr double kBlack = 0.0, kWhite = 1.0;
    // The two ratios meet at a luminance of about 0.179, and a tie goes to black. At 0.216 black
    // gives 5.3 to 1 and white 3.9, so black wins.
    return contrastRatio(luminance, kBlack) >= contrastRatio(luminance, kWhite)
               ? Colour::fromRgb(0, 0, 0)
               : Colour::fromRgb(255, 255, 255);
}

Colour textColourOver(Colour colour, const Raster& raster, Rect box) {
    if (colour != kColourByBackground) {
        return colour;
    }
    return readableOn(meanLuminance(raster, box));
}

}  // namespace quorlen
