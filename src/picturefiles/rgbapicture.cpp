/*
 * Blends a picture onto a raster, clipped to where the two overlap, so it may lie partly or wholly
 * outside. The transparent flag is set separately and does not follow from the pixels.
 */
#include "picturefiles/rgbapicture.h"

#include <algorithm>

#include "raster/limits.h"
#include "raster/raster.h"

namespace quorlen {

RgbaPicture::RgbaPicture(std::int32_t width, std::int32_t height)
    : m_width(width), m_height(height) {
    // Checked before the allocation; the zero fill starts every pixel fully transparent.
    checkImageSize(width, height);
    m_pixels.assign(
        std::size_t(4) * static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

bool RgbaPicture::hasTransparentPixels() const {
    for (std::size_t i = 3; i < m_pixels.size(); i += 4) {
        if (m_pixels[i] != 255) {
            return true;
        }
    }
    return false;
}

void RgbaPicture::drawOnto(Raster& target, std::int32_t x, std::int32_t y) const {
    // Worked out in 64 bits, so that x plus the width cannot overflow. Without overlap the loops
    // do not run.
    const std::int64_t x0 = std::max<std::int64_t>(0, x);
    const std::int64_t y0 = std::max<std::int64_t>(0, y);
    const std::int64_t x1 = std::min<std::int64_t>(target.width(), std::int64_t{x} + m_width);
    const std::int64_t y1 = std::min<std::int64_t>(target.height(), std::int64_t{y} + m_height);
    for (std::int64_t ty = y0; ty < y1; ++ty) {
        const std::uint8_t* from = row(static_cast<std::int32_t>(ty - y)) + 4 * (x0 - x);
        std::uint8_t* to = target.scanLine(static_cast<std::int32_t>(ty)) + 3 * x0;
        for (std::int64_t tx = x0; tx < x1; ++tx, from += 4, to += 3) {
            const unsigned a = from[3];
            if (a == 255) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            } else if (a != 0) {
                for (int c = 0; c < 3; ++c) {
                    // Adding 127 rounds to nearest: 201 over 100 at alpha 128 is 38428 / 255,
                    // about 150.7, stored as 151.
                    to[c] =
                        static_cast<std::uint8_t>((from[c] * a + to[c] * (255 - a) + 127) / 255);
                }
            }
        }
    }
}

}  // namespace quorlen
