#include "raster/processors.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace quorlen {
namespace {

struct BudgetBack {
    ~BudgetBack() { setProcessorBudget(0); }
};

TEST(Processors, TheBudgetIsWhatTheProgramAsksWithinTheProcessors) {
    const BudgetBack back;
    const int available = availableProcessors();
    const struct {
        int asked;
        int budget;
    } cases[] = {{0, available}, {-3, available}, {1, 1}, {available + 5, available}};
    for (const auto& c : cases) {
        setProcessorBudget(c.asked);
        EXPECT_EQ(processorBudget(), c.budget) << c.asked;
    }
}

// Decodes under way share the budget: the first alone gets all of it, and however many there
// are, each gets at least one thread.
TEST(Processors, DecodesShareTheBudgetAndEachGetsAThread) {
    const BudgetBack back;
    const int budget = availableProcessors();
    setProcessorBudget(budget);
    std::vector<std::unique_ptr<DecodeThreads>> underWay;
    for (int n = 1; n <= budget + 2; ++n) {
        underWay.push_back(std::make_unique<DecodeThreads>());
        EXPECT_EQ(underWay.back()->count(), std::max(1, budget / n)) << n << " under way";
    }
    underWay.clear();
    // Once they are done, a new one has the whole budget again.
    EXPECT_EQ(DecodeThreads().count(), budget);
    // Threads holding processors for pages and photographs share it as decodes under way do.
    {
        const ProcessorSlot page;
        EXPECT_EQ(DecodeThreads().count(), budget);
        const ProcessorSlot worker(std::try_to_lock);
        EXPECT_EQ(DecodeThreads().count(), worker.held() ? std::max(1, budget / 2) : budget);
    }
    setProcessorBudget(1);
    EXPECT_EQ(DecodeThreads().count(), 1);
}

// Threads hold the budget's processors; a taker that finds none free goes without, one that
// waits gets the first given back, and a slot moved away is given back once.
TEST(Processors, SlotsNeverExceedTheBudget) {
    const BudgetBack back;
    setProcessorBudget(1);
    if (processorBudget() != 1) {
        GTEST_SKIP();
    }
    auto first = std::make_unique<ProcessorSlot>();
    EXPECT_TRUE(first->held());
    EXPECT_FALSE(ProcessorSlot(std::try_to_lock).held());

    std::promise<void> waiting;
    auto second = std::async(std::launch::async, [&waiting] {
        waiting.set_value();
        const ProcessorSlot slot;  // blocks until the first is given back
        return slot.held();
    });
    waiting.get_future().wait();
    ProcessorSlot moved(std::move(*first));
    EXPECT_FALSE(first->held());
    first.reset();  // the moved-from slot gives nothing back
    EXPECT_FALSE(ProcessorSlot(std::try_to_lock).held());
    { const ProcessorSlot gone = std::move(moved); }
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(ProcessorSlot(std::try_to_lock).held());
}

}  // namespace
}  // namespace quorlen
