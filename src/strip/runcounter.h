#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quorlen {

// The position of the next photograph to place, walked a page at a time. It never goes below the
// first file, even after a page that ended early.
class RunCounter {
public:
    std::int32_t next() const { return m_next; }
    // The composer moves it one photograph at a time and wraps it to 0 after the last file.
    void set(std::int32_t next) { m_next = next < 0 ? 0 : next; }

    // Back to the first file.
    void restart() { m_next = 0; }
    // One page back; false (and nothing changed) when already at the first file.
    bool pageBack(std::int32_t imagesPerPage);
    // One page forward, wrapping to the first file past the end; false (and nothing changed)
    // when already at or past the end of the list.
    bool pageForward(std::int32_t fileCount, std::int32_t imagesPerPage);
    // The same for pages that hold different numbers of photographs, given the first photograph
    // of each: back to the start of the page before the one the counter is on (or of its own,
    // when the counter is inside it), forward to the next page's start.
    bool pageBack(std::span<const std::size_t> starts);
    bool pageForward(std::int32_t fileCount, std::span<const std::size_t> starts);

private:
    std::int32_t m_next = 0;
};

// The counter label: "File: %d/%d" with the one-based position of the next photograph and the
// file count.
std::string counterLabel(std::int32_t next, std::int32_t fileCount);

}  // namespace quorlen
