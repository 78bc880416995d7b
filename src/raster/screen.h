#pragma once

#include <cstdint>

namespace quorlen {

// The screen as the display reports it. Millimetres are what the desktop says of the monitor;
// a display that reports no physical size is taken to be 96 pixels an inch.
struct ScreenMetrics {
    std::int32_t widthPx = 1920;
    std::int32_t heightPx = 1080;
    double widthMm = 508.0;
    double heightMm = 286.0;
};

}  // namespace quorlen
