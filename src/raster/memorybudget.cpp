/*
 * Meters the memory that decoding threads hold together, as a byte count under one mutex. A
 * reservation adds its bytes once they fit, first joining a line of tickets if its thread holds
 * none; shrinking or releasing subtracts them and wakes the waiters. Nothing is allocated here:
 * the count is only as true as the sizes callers pass.
 */
#include "raster/memorybudget.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "raster/error.h"
#include "raster/limits.h"

namespace quorlen {
namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
std::int64_t g_used = 0;
std::int64_t g_peak = 0;
std::deque<std::uint64_t> g_line;  // the tickets of the threads waiting, in the order they came
std::uint64_t g_nextTicket = 0;
thread_local int t_held = 0;  // reservations this thread holds

std::int64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::int64_t{pages} * pageSize : 0;
}

// Rounds up, so one byte over 1 MB reads as 2 MB.
std::string megabytes(std::int64_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

}  // namespace

std::int64_t decodeMemoryBudget() {
    // The machine's memory is read once, the limits table on each call. An unknown size comes back
    // as 0 and leaves the table's figure alone.
    static const std::int64_t machine = physicalMemory();
    const std::int64_t table = limits().decodeMemoryBytes;
    // Three quarters of the machine's memory at most, so that decoding never swaps it.
    return machine > 0 ? std::min(table, machine / 4 * 3) : table;
}

std::int64_t decodeMemoryInUse() {
    const std::lock_guard lock(g_mutex);
    return g_used;
}

std::int64_t decodeMemoryPeak() {
    const std::lock_guard lock(g_mutex);
    return g_peak;
}

void resetDecodeMemoryPeak() {
    const std::lock_guard lock(g_mutex);
    g_peak = g_used;
}

int decodeMemoryWaiters() {
    const std::lock_guard lock(g_mutex);
    return static_cast<int>(g_line.size());
}

MemoryReservation::MemoryReservation(std::int64_t bytes) {
    if (bytes <= 0) {
        return;
    }
    const std::int64_t budget = decodeMemoryBudget();
    const auto refuse = [&] {
        throw Error("Cannot load image. Decoding it needs " + megabytes(bytes) +
                    " of memory, more than the " + megabytes(budget) +
                    " that decoding may hold at once.");
    };
    // Must come before joining the line: a request that can never fit would stay at the front and
    // block every thread behind it.
    if (bytes > budget) {
        refuse();
    }
    std::unique_lock lock(g_mutex);
    // Skips the line as well as the wait. With a budget of 2048 MB and 1500 in use, a further 500
    // is granted at once and 600 throws.
    if (t_held > 0) {
        if (g_used + bytes > budget) {
            refuse();
        }
    } else {
        const std::uint64_t ticket = g_nextTicket++;
        g_line.push_back(ticket);
        // Both conditions matter: a small request that would fit still waits behind a large one,
        // so the large one is not passed over forever.
        g_changed.wait(lock, [&] { return g_line.front() == ticket && g_used + bytes <= budget; });
        g_line.pop_front();
    }
    g_used += bytes;
    g_peak = std::max(g_peak, g_used);
    m_bytes = bytes;
    m_counted = true;
    ++t_held;
    lock.unlock();
    g_changed.notify_all();  // the next in line may fit as well
}

MemoryReservation::~MemoryReservation() {
    release();
}

MemoryReservation::MemoryReservation(MemoryReservation&& other) noexcept
    : m_bytes(other.m_bytes), m_counted(other.m_counted) {
    other.m_bytes = 0;
    other.m_counted = false;
}

MemoryReservation& MemoryReservation::operator=(MemoryReservation&& other) noexcept {
    if (this != &other) {
        release();
        m_bytes = other.m_bytes;
        m_counted = other.m_counted;
        other.m_bytes = 0;
        other.m_counted = false;
    }
    return *this;
}

void MemoryReservation::shrinkTo(std::int64_t bytes) {
    // Clamping means this can never grow a share. Shrinking to 0 still leaves it counted in t_held
    // until release.
    const std::int64_t kept = std::clamp<std::int64_t>(bytes, 0, m_bytes);
    if (kept == m_bytes) {
        return;
    }
    {
        const std::lock_guard lock(g_mutex);
        g_used -= m_bytes - kept;
        m_bytes = kept;
    }
    g_changed.notify_all();
}

void MemoryReservation::release() {
    if (!m_counted) {
        return;
    }
    {
        const std::lock_guard lock(g_mutex);
        g_used -= m_bytes;
        m_bytes = 0;
        m_counted = false;
        --t_held;
    }
    // Wakes all, since only the front ticket may proceed and a single wake-up could reach another
    // thread.
    g_changed.notify_all();
}

}  // namespace quorlen
