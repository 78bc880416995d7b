#include "raster/memorybudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "raster/error.h"
#include "raster/limits.h"

namespace quorlen {
namespace {

// A budget of 100 bytes for the test's reservations.
Limits hundredBytes() {
    Limits small;
    small.decodeMemoryBytes = 100;
    return small;
}

// Waits, as a hang guard only, until `count` threads wait for memory.
void untilWaiting(int count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (decodeMemoryWaiters() < count) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "no thread waited";
        std::this_thread::yield();
    }
}

// A thread that reserves `bytes` and keeps them until told to let go.
class Holder {
public:
    explicit Holder(std::int64_t bytes)
        : m_thread([this, bytes] {
              const MemoryReservation memory(bytes);
              m_granted = true;
              while (!m_release) {
                  std::this_thread::yield();
              }
          }) {}
    ~Holder() { letGo(); }
    bool granted() const { return m_granted; }
    void letGo() {
        m_release = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    void untilGranted() const {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_granted && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
    }

private:
    std::atomic<bool> m_granted{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

TEST(MemoryBudget, AReservationLargerThanTheBudgetIsRefusedAtOnce) {
    const ScopedLimits scoped(hundredBytes());
    const MemoryReservation most(100);
    EXPECT_EQ(decodeMemoryInUse(), 100);
    try {
        const MemoryReservation tooMuch(101 << 20);
        FAIL() << "granted";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("needs 101 MB of memory, more than the 1 MB"),
                  std::string::npos)
            << e.what();
    }
}

// One that fits waits until others give back enough, in the order asked: a small one that
// would fit now does not pass a large one waiting before it.
TEST(MemoryBudget, ReservationsWaitInTurnForMemoryGivenBack) {
    const ScopedLimits scoped(hundredBytes());
    resetDecodeMemoryPeak();
    Holder first(60);
    first.untilGranted();
    ASSERT_TRUE(first.granted());
    Holder large(50);
    untilWaiting(1);
    Holder small(30);
    untilWaiting(2);
    EXPECT_FALSE(large.granted());
    EXPECT_FALSE(small.granted());
    first.letGo();
    large.untilGranted();
    small.untilGranted();
    EXPECT_TRUE(large.granted());
    EXPECT_TRUE(small.granted());
    large.letGo();
    small.letGo();
    EXPECT_EQ(decodeMemoryInUse(), 0);
    EXPECT_LE(decodeMemoryPeak(), 100);
}

// A thread that holds a reservation never waits for another: those it would wait for may be
// waiting for it. A second one is granted while it fits and refused when it does not.
TEST(MemoryBudget, AThreadHoldingMemoryIsNeverMadeToWait) {
    const ScopedLimits scoped(hundredBytes());
    const MemoryReservation held(40);
    {
        const MemoryReservation more(60);
        EXPECT_EQ(decodeMemoryInUse(), 100);
    }
    Holder other(30);
    other.untilGranted();
    ASSERT_TRUE(other.granted());
    EXPECT_THROW(MemoryReservation(40), Error);
    other.letGo();
    EXPECT_EQ(MemoryReservation(60).bytes(), 60);
}

TEST(MemoryBudget, ShrinkingAndMovingGiveBackOnce) {
    const ScopedLimits scoped(hundredBytes());
    {
        MemoryReservation memory(80);
        memory.shrinkTo(30);
        EXPECT_EQ(decodeMemoryInUse(), 30);
        memory.shrinkTo(50);  // never grows
        EXPECT_EQ(memory.bytes(), 30);
        MemoryReservation moved = std::move(memory);
        EXPECT_EQ(decodeMemoryInUse(), 30);
        moved = MemoryReservation(20);
        EXPECT_EQ(decodeMemoryInUse(), 20);
    }
    EXPECT_EQ(decodeMemoryInUse(), 0);
    EXPECT_EQ(MemoryReservation(0).bytes(), 0);
}

}  // namespace
}  // namespace quorlen
