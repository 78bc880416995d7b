/*
 * Sharpens by weighing each inner pixel against the sum of itself and its four edge neighbours, in
 * 16-bit fixed point. Results go to a separate raster, because every pixel needs the unchanged
 * values of its neighbours, and that raster replaces the original only at the end. Checks and
 * allocation come before this, so a failure there leaves the input as it was.
 */
#include "raster/sharpen.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "raster/error.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

// A failed precondition of the toolkit, reported with the place that checks it.
[[noreturn]] void failPrecondition(const char* message, int line) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (%s, line %d)", message, "BitmapStuff", line);
    throw Error(text);
}

std::uint8_t clampChannel(std::int32_t v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

void SharpenBitmap(Raster& raster, float alpha) {
    const std::int32_t w = raster.width();
    const std::int32_t h = raster.height();
    if (w <= 2 || h <= 2) {
        failPrecondition("Bitmap must be at least 3x3", 741);
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(alpha > 1.0f && alpha < 6.0f)) {
        failPrecondition("Alpha must be >1 and <6", 742);
    }
    const float beta = static_cast<float>((static_cast<double>(alpha) - 1.0) / 5.0);
    // Alpha 2 gives a = 131072 and b = 13107. On a flat area of 100 the centre term is 200 and the
    // ring term 100, so the value stays 100. With alpha below 6 both products fit in 32 bits.
    const auto a = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(alpha) * 65536.0));
    const auto b = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(beta) * 65536.0));

    Raster work(w, h);
    const std::int64_t stride = raster.stride();
    const auto rowBytes = static_cast<std::size_t>(3 * std::int64_t{w});
    std::memcpy(work.scanLine(0), raster.scanLine(0), rowBytes);
    for (std::int32_t y = 1; y < h - 1; ++y) {
        const std::uint8_t* mid = raster.scanLine(y);
        const std::uint8_t* up = mid - stride;
        const std::uint8_t* down = mid + stride;
        std::uint8_t* out = work.scanLine(y);
        std::memcpy(out, mid, 3);
        // Counts bytes, not pixels: i - 3 and i + 3 are the same channel in the left and right
        // neighbours. The first and last pixels lack one of these and are copied.
        for (std::int64_t i = 3; i < 3 * std::int64_t{w - 1}; ++i) {
            const std::int32_t p = mid[i];
            const std::int32_t sum = up[i] + mid[i - 3] + p + mid[i + 3] + down[i];
            const auto centre = static_cast<std::uint32_t>(a * p + 32767) >> 16;
            const auto ring = static_cast<std::uint32_t>(b * sum + 32767) >> 16;
            out[i] =
                clampChannel(static_cast<std::int32_t>(centre) - static_cast<std::int32_t>(ring));
        }
        std::memcpy(out + 3 * std::int64_t{w - 1}, mid + 3 * std::int64_t{w - 1}, 3);
    }
    std::memcpy(work.scanLine(h - 1), raster.scanLine(h - 1), rowBytes);
    raster.assign(std::move(work));
}

}  // namespace quorlen
