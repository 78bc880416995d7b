#pragma once

#include <mutex>
#include <stop_token>

namespace quorlen {

// The processors this process may run on (its affinity, not the machine's count); at least 1.
int availableProcessors();

// The processors the process's work may keep busy at once: every available one unless the
// program asks for fewer (quorlen-cli's --jobs). Values below 1 mean every available one.
void setProcessorBudget(int processors);
int processorBudget();

// A picture's decoding under way, counted while it lives, and the threads its decoder may use:
// the budget shared among the decodes under way when it began, or among the threads holding a
// ProcessorSlot when there are more of those; at least one. A single picture (the window's
// preview, the last photograph of a run) gets every processor the budget allows; decodes that
// already fill the processors get one thread each. Decoders whose results do not depend on
// their thread count use it.
class DecodeThreads {
public:
    DecodeThreads();
    ~DecodeThreads();
    DecodeThreads(const DecodeThreads&) = delete;
    DecodeThreads& operator=(const DecodeThreads&) = delete;

    int count() const { return m_count; }

private:
    int m_count;
};

// One of the budget's processors, held by a thread while it composes a page or prepares a
// photograph: pages composed side by side share the budget, so that the processors one page
// leaves (when it is done, or a short last page) serve the photographs of the others.
class ProcessorSlot {
public:
    ProcessorSlot();  // waits for a free processor
    // Takes one only if one is free now and no thread is waiting for one.
    explicit ProcessorSlot(std::try_to_lock_t);
    // Waits for a processor that no thread waiting as above wants, unless `stop` is asked
    // first: for threads that help others with work those can do themselves too.
    explicit ProcessorSlot(std::stop_token stop);
    ~ProcessorSlot();
    ProcessorSlot(ProcessorSlot&& other) noexcept : m_held(other.m_held) { other.m_held = false; }
    ProcessorSlot(const ProcessorSlot&) = delete;
    ProcessorSlot& operator=(const ProcessorSlot&) = delete;
    ProcessorSlot& operator=(ProcessorSlot&&) = delete;

    bool held() const { return m_held; }

private:
    bool m_held = false;
};

}  // namespace quorlen
