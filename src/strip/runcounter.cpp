/*
 * Moves the counter by whole pages, computing in 64 bits so that the sums cannot overflow before
 * they are brought into range.
 */
#include "strip/runcounter.h"

#include <algorithm>

namespace quorlen {

bool RunCounter::pageBack(std::int32_t imagesPerPage) {
    if (m_next <= 0) {
        return false;
    }
    const std::int64_t back = std::int64_t{m_next} - imagesPerPage;
    // From 3 with 8 a page, back is -5 and becomes 0; a negative page size leaves the position
    // unchanged.
    m_next = static_cast<std::int32_t>(std::clamp<std::int64_t>(back, 0, m_next));
    return true;
}

bool RunCounter::pageForward(std::int32_t fileCount, std::int32_t imagesPerPage) {
    if (m_next >= fileCount) {
        return false;
    }
    const std::int64_t forward = std::int64_t{m_next} + std::max(imagesPerPage, 0);
    // Of 20 files at 8 a page, 8 moves to 16, and 16 then wraps to 0.
    m_next = forward >= fileCount ? 0 : static_cast<std::int32_t>(forward);
    return true;
}

std::string counterLabel(std::int32_t next, std::int32_t fileCount) {
    return "File: " + std::to_string(std::int64_t{next} + 1) + "/" + std::to_string(fileCount);
}

}  // namespace quorlen
