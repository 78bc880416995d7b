#pragma once

#include <cstdint>

namespace quorlen {

// Width then height, both signed 32-bit.
struct SizePair {
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const SizePair&, const SizePair&) = default;
};

// Left, top, right, bottom; right and bottom lie just outside.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace quorlen
