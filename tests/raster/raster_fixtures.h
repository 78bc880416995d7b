#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "raster/BitmapStuff.h"

namespace quorlen::testing_support {

// A raster whose pixels are greys given row by row.
inline std::unique_ptr<Raster> greyRaster(const std::vector<std::vector<int>>& rows) {
    const auto h = static_cast<std::int32_t>(rows.size());
    const auto w = h == 0 ? 0 : static_cast<std::int32_t>(rows[0].size());
    auto r = CreateBitmap24(w, h, kNoFill);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const auto v = static_cast<std::uint8_t>(
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            r->setPixel(x, y, {v, v, v});
        }
    }
    return r;
}

// One row of greys read back; every pixel must be grey.
inline std::vector<int> greyRow(const Raster& r, std::int32_t y = 0) {
    std::vector<int> row;
    for (std::int32_t x = 0; x < r.width(); ++x) {
        const Rgb c = r.pixel(x, y);
        row.push_back(c.r == c.g && c.g == c.b ? c.r : -1);
    }
    return row;
}

// A raster of random colours, reproducible from the seed.
inline std::unique_ptr<Raster> noiseRaster(std::int32_t w, std::int32_t h, unsigned seed) {
    std::mt19937 random(seed);
    auto r = CreateBitmap24(w, h, kNoFill);
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = r->scanLine(y);
        for (std::int32_t i = 0; i < 3 * w; ++i) {
            row[i] = static_cast<std::uint8_t>(random());
        }
    }
    return r;
}

// Pixel equality over the used bytes of every row (row padding carries nothing).
inline bool samePixels(const Raster& a, const Raster& b) {
    if (a.width() != b.width() || a.height() != b.height()) {
        return false;
    }
    for (std::int32_t y = 0; y < a.height(); ++y) {
        for (std::int32_t i = 0; i < 3 * a.width(); ++i) {
            if (a.scanLine(y)[i] != b.scanLine(y)[i]) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace quorlen::testing_support
