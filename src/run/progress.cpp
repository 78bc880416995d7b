/*
 * Keeps a run's counts in atomics, so the threads composing pages can raise them while another
 * thread asks now() for the rate and the time left. start() comes first, as it zeroes the counts
 * and sets the clock.
 */
#include "run/progress.h"

#include <algorithm>
#include <cstdio>

namespace quorlen {

void RunProgress::start(int pages, std::int64_t photos) {
    m_pages = pages;
    m_photos = photos;
    m_pagesDone = 0;
    m_photosDone = 0;
    m_start = std::chrono::steady_clock::now().time_since_epoch().count();
}

void RunProgress::pageDone(std::int64_t uncounted) {
    m_photosDone.fetch_add(uncounted, std::memory_order_relaxed);
    m_pagesDone.fetch_add(1, std::memory_order_relaxed);
}

RunProgress::Snapshot RunProgress::now() const {
    Snapshot snapshot;
    snapshot.pages = m_pages;
    snapshot.pagesDone = m_pagesDone;
    snapshot.photos = m_photos;
    // Never more than the run holds, whatever order the counts were written in.
    snapshot.photosDone = std::min(m_photosDone.load(), snapshot.photos);
    const std::chrono::steady_clock::time_point start{
        std::chrono::steady_clock::duration(m_start.load())};
    snapshot.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Neither division can meet a zero here: 20 of 50 photographs in 10 seconds give 2 a second
    // and 15 seconds left.
    if (snapshot.seconds > 0 && snapshot.photosDone > 0) {
        snapshot.photosPerSecond = static_cast<double>(snapshot.photosDone) / snapshot.seconds;
        snapshot.secondsLeft =
            static_cast<double>(snapshot.photos - snapshot.photosDone) / snapshot.photosPerSecond;
    }
    return snapshot;
}

std::string durationText(double seconds) {
    // Adding a half before the cut rounds to the nearest second: 59.6 becomes 60 and reads "1:00".
    const auto whole = static_cast<long long>(std::max(0.0, seconds) + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace quorlen
