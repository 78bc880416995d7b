#pragma once

#include <cstdint>

namespace quorlen {

// The memory that the process's decoders may hold at once: the limits table's, or less on a
// machine with less memory. Photographs decoded side by side (quorlen-cli's --jobs, the
// composer's helpers) share it, so that however many run together, a hostile file's cost is
// never multiplied past it.
std::int64_t decodeMemoryBudget();
// What the reservations alive hold now, and the most they have held together since the last
// resetDecodeMemoryPeak(); for tests and benchmarks.
std::int64_t decodeMemoryInUse();
std::int64_t decodeMemoryPeak();
void resetDecodeMemoryPeak();
// Threads waiting for memory now.
int decodeMemoryWaiters();

// A decoder's share of the budget, taken before it allocates what it declares and given back
// when it is released. One larger than the whole budget is refused at once (an Error saying
// how much it needs); one that fits waits, in the order asked, until the others under way
// leave room. A thread that already holds a reservation never waits for another (the threads
// it would wait for may be waiting for it): that one is granted only when it fits at once.
// Released on the thread that took it.
class MemoryReservation {
public:
    MemoryReservation() = default;  // holds nothing
    explicit MemoryReservation(std::int64_t bytes);
    ~MemoryReservation();
    MemoryReservation(MemoryReservation&& other) noexcept;
    MemoryReservation& operator=(MemoryReservation&& other) noexcept;
    MemoryReservation(const MemoryReservation&) = delete;
    MemoryReservation& operator=(const MemoryReservation&) = delete;

    std::int64_t bytes() const { return m_bytes; }
    // Keeps no more than `bytes`, giving the rest back: what a decoder holds once it is done.
    void shrinkTo(std::int64_t bytes);

private:
    void release();

    std::int64_t m_bytes = 0;
    bool m_counted = false;  // counted among this thread's reservations
};

}  // namespace quorlen
