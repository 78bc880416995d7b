/*
 * Keeps one process-wide set of limits and checks picture sizes against it, throwing Error for
 * sizes outside the limits.
 */
#include "raster/limits.h"

#include <algorithm>
#include <string>

#include "raster/error.h"

namespace quorlen {
namespace {

Limits& current() {
    static Limits inForce;
    return inForce;
}

}  // namespace

const Limits& limits() {
    return current();
}

// The old limits are copied before the new ones go in, so nested scopes must end in reverse order.
ScopedLimits::ScopedLimits(const Limits& replacement) : m_previous(current()) {
    current() = replacement;
}

ScopedLimits::~ScopedLimits() {
    current() = m_previous;
}

void checkImageSize(std::int64_t w, std::int64_t h) {
    const Limits& l = limits();
    // The sides are tested first, so w * h is evaluated only for bounded factors and cannot
    // overflow under the default limits. Zero sides pass.
    if (w < 0 || h < 0 || w > l.maxSide || h > l.maxSide || w * h > l.maxPixels) {
        throw Error("Picture size " + std::to_string(w) + " x " + std::to_string(h) +
                    " is out of range (at most " + std::to_string(l.maxSide) +
                    " pixels a side and " + std::to_string(l.maxPixels) + " pixels in all)");
    }
}

bool declaredSizeFits(std::int64_t w, std::int64_t h, std::uint64_t availableBytes,
                      std::int64_t pixelsPerByte, std::int64_t freePixels) {
    checkImageSize(w, h);
    // Past the file limit the product cannot overflow, and no reader sees such a file.
    const auto bytes =
        static_cast<std::int64_t>(std::min<std::uint64_t>(availableBytes, std::uint64_t{1} << 40));
    return w * h <= std::max(freePixels, pixelsPerByte * bytes);
}

}  // namespace quorlen
