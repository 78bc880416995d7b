#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quorlen {

// Where a run stands, written by the run's threads and read from any other (the window's
// progress dialog polls it, the command line's progress line prints it after each page).
class RunProgress {
public:
    struct Snapshot {
        int pages = 0;
        int pagesDone = 0;
        std::int64_t photos = 0;
        std::int64_t photosDone = 0;
        double seconds = 0;  // since the run started
        double photosPerSecond = 0;
        std::optional<double> secondsLeft;  // none until a photograph is done
    };

    // The pages and photographs the run will compose; the clock starts.
    void start(int pages, std::int64_t photos);
    void photoPlaced() { m_photosDone.fetch_add(1, std::memory_order_relaxed); }
    // A page is done, with the photographs it held that were not counted as placed (a page
    // taken whole, or its photographs that failed).
    void pageDone(std::int64_t uncounted = 0);
    Snapshot now() const;

private:
    std::atomic<int> m_pages{0};
    std::atomic<int> m_pagesDone{0};
    std::atomic<std::int64_t> m_photos{0};
    std::atomic<std::int64_t> m_photosDone{0};
    std::atomic<std::chrono::steady_clock::rep> m_start{0};
};

// Seconds as "M:SS", rounded to the nearest second.
std::string durationText(double seconds);

}  // namespace quorlen
