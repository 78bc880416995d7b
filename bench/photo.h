/*
 * Builds a synthetic colour picture from two gradients, a ring pattern and seeded noise; with one
 * standard library, the same size and seed give the same pixels, so runs stay comparable.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "raster/BitmapStuff.h"

namespace quorlen::bench {

// A raster that resembles a photograph: smooth gradients and shapes with a little grain, so
// that no method profits from flat areas.
inline std::unique_ptr<Raster> photoLike(std::int32_t w, std::int32_t h, unsigned seed = 1) {
    auto r = CreateBitmap24(w, h, kNoFill);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = r->scanLine(y);
        for (std::int32_t x = 0; x < w; ++x) {
            const double u = static_cast<double>(x) / w;
            const double v = static_cast<double>(y) / h;
            // Ripples around the point (0.4, 0.6), kept within 0 to 1; at the centre itself the
            // sine is 0 and ring is 0.5.
            const double ring = 0.5 + 0.5 * std::sin(20.0 * std::hypot(u - 0.4, v - 0.6));
            const int b = static_cast<int>(255 * v * ring) + grain(random);
            const int g = static_cast<int>(255 * (1 - u) * (0.3 + 0.7 * ring)) + grain(random);
            const int red = static_cast<int>(255 * u) + grain(random);
            // Bytes go in the order blue, green, red. Grain can leave the byte range: 255 + 6 =
            // 261 is held at 255, where the bare cast would wrap to 5.
            row[3 * x] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
            row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
            row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(red, 0, 255));
        }
    }
    return r;
}

}  // namespace quorlen::bench
