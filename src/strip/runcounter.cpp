/*
 * Moves the counter of the next photograph back and forth by whole pages, whether each page holds
 * the same number or the page starts are given, and keeps it from falling below 0.
 */
#include "strip/runcounter.h"

#include <algorithm>

namespace quorlen {

bool RunCounter::pageBack(std::int32_t imagesPerPage) {
    if (m_next <= 0) {
        return false;
    }
    // Widened so that the subtraction cannot overflow; with the counter at 3 and 5 to a page, -2
    // becomes 0.
    const std::int64_t back = std::int64_t{m_next} - imagesPerPage;
    m_next = static_cast<std::int32_t>(std::clamp<std::int64_t>(back, 0, m_next));
    return true;
}

bool RunCounter::pageForward(std::int32_t fileCount, std::int32_t imagesPerPage) {
    if (m_next >= fileCount) {
        return false;
    }
    const std::int64_t forward = std::int64_t{m_next} + std::max(imagesPerPage, 0);
    m_next = forward >= fileCount ? 0 : static_cast<std::int32_t>(forward);
    return true;
}

bool RunCounter::pageBack(std::span<const std::size_t> starts) {
    if (m_next <= 0) {
        return false;
    }
    const auto next = static_cast<std::size_t>(m_next);
    // The last page that starts before the counter.
    std::size_t to = 0;
    // With starts 0, 4, 9 a counter at 6 goes to 4, and one at 4 goes to 0.
    for (const std::size_t start : starts) {
        if (start < next) {
            to = start;
        }
    }
    m_next = static_cast<std::int32_t>(to);
    return true;
}

bool RunCounter::pageForward(std::int32_t fileCount, std::span<const std::size_t> starts) {
    if (m_next >= fileCount) {
        return false;
    }
    const auto next = static_cast<std::size_t>(m_next);
    // Needs ascending starts; with 0, 4, 9 a counter at 4 or 6 goes to 9, one at 9 wraps to 0.
    const auto after = std::upper_bound(starts.begin(), starts.end(), next);
    m_next = after == starts.end() || *after >= static_cast<std::size_t>(fileCount)
                 ? 0
                 : static_cast<std::int32_t>(*after);
    return true;
}

std::string counterLabel(std::int32_t next, std::int32_t fileCount) {
    return "File: " + std::to_string(std::int64_t{next} + 1) + "/" + std::to_string(fileCount);
}

}  // namespace quorlen
