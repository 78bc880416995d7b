#include "raster/processors.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorlen {
namespace {

std::atomic<int> g_budget{0};  // 0: every available processor
std::atomic<int> g_decodes{0};

std::mutex g_slotsMutex;
std::condition_variable_any g_slotFreed;
int g_slotsTaken = 0;    // ProcessorSlots held
int g_slotsAwaited = 0;  // threads waiting for one, which come before those that only try

}  // namespace

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void setProcessorBudget(int processors) {
    g_budget = std::max(0, processors);
}

int processorBudget() {
    const int available = availableProcessors();
    const int budget = g_budget;
    return budget > 0 ? std::min(budget, available) : available;
}

DecodeThreads::DecodeThreads() {
    const int underWay = ++g_decodes;
    int busy = 0;
    {
        const std::lock_guard lock(g_slotsMutex);
        busy = g_slotsTaken;
    }
    // Threads composing pages and preparing photographs keep their processors busy with
    // decodes to come, even between two.
    m_count = std::max(1, processorBudget() / std::max(underWay, busy));
}

DecodeThreads::~DecodeThreads() {
    --g_decodes;
}

ProcessorSlot::ProcessorSlot() : m_held(true) {
    std::unique_lock lock(g_slotsMutex);
    ++g_slotsAwaited;
    g_slotFreed.wait(lock, [] { return g_slotsTaken < processorBudget(); });
    --g_slotsAwaited;
    ++g_slotsTaken;
    if (g_slotsAwaited == 0 && g_slotsTaken < processorBudget()) {
        g_slotFreed.notify_all();  // the helpers this thread came before
    }
}

ProcessorSlot::ProcessorSlot(std::try_to_lock_t) {
    const std::lock_guard lock(g_slotsMutex);
    if (g_slotsAwaited == 0 && g_slotsTaken < processorBudget()) {
        ++g_slotsTaken;
        m_held = true;
    }
}

ProcessorSlot::ProcessorSlot(std::stop_token stop) {
    std::unique_lock lock(g_slotsMutex);
    m_held = g_slotFreed.wait(
        lock, stop, [] { return g_slotsAwaited == 0 && g_slotsTaken < processorBudget(); });
    if (m_held) {
        ++g_slotsTaken;
    }
}

ProcessorSlot::~ProcessorSlot() {
    if (!m_held) {
        return;
    }
    {
        const std::lock_guard lock(g_slotsMutex);
        --g_slotsTaken;
    }
    // Every waiter: one that only helps may not take it while a page's thread waits for it.
    g_slotFreed.notify_all();
}

}  // namespace quorlen
