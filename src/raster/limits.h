#pragma once

#include <cstdint>

namespace quorlen {

// The one table of size limits that every raster and every reader checks before allocating.
struct ImageLimits {
    std::int64_t maxSide = 65535;
    std::int64_t maxPixels = std::int64_t{1} << 28;
    std::int64_t maxMetadataBytes = std::int64_t{16} << 20;
};

inline constexpr ImageLimits kImageLimits{};

// Throws Error naming the size when a raster of w x h pixels is negative or over the limits.
void checkImageSize(std::int64_t w, std::int64_t h);

}  // namespace quorlen
