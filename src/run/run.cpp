#include "run/run.h"

#include <algorithm>
#include <deque>
#include <future>
#include <utility>

#include "raster/error.h"
#include "raster/processors.h"

namespace quorlen {
namespace {

// What a page told while it was composed, in the order it told it.
struct Told {
    enum class Kind { Note, Warning, Failure } kind;
    std::string text;
    PhotoFailure failure;
};

// Keeps what a page tells until the pages before it are done, and counts its photographs.
class PageTeller final : public ComposeObserver {
public:
    PageTeller(const std::string& background, RunProgress* progress)
        : m_background(background), m_progress(progress) {}

    // Told after every photograph, whether it was placed or not.
    void setCounterLabel(const std::string&) override {
        ++counted;
        if (m_progress != nullptr) {
            m_progress->photoPlaced();
        }
    }
    // The background picture's failure, named with its file.
    void showMessage(const std::string& message) override {
        told.push_back({Told::Kind::Note, messageOnOneLine(message, m_background), {}});
    }
    // Told as photoProblem has it.
    void showFailure(const std::string&, const std::string&) override {}
    void noteDamage(const std::string&) override {}
    void photoProblem(const PhotoFailure& failure) override {
        told.push_back({Told::Kind::Failure, {}, failure});
    }
    void noteWarning(const std::string& message) override {
        told.push_back({Told::Kind::Warning, message, {}});
    }

    std::vector<Told> told;
    std::int64_t counted = 0;

private:
    const std::string& m_background;
    RunProgress* m_progress;
};

struct PageOutcome {
    std::vector<Told> told;
    std::vector<PhotoFailure> problems;
    std::vector<std::string> written;
    std::int64_t counted = 0;  // photographs told to the progress
    bool stopped = false;      // stopped before it was taken: not written
};

PageOutcome composeOne(const RunPlan& plan, int page, RunSink& sink, RunProgress* progress,
                       const std::stop_token& stop) {
    // The page's thread is one of the run's processors; its photographs take the others that
    // are free.
    const ProcessorSlot processor;
    PageTeller teller(plan.look.tileFile, progress);
    auto composed =
        ComposeRunPage(plan.layout, plan.look, plan.files, page - 1, plan.watermark, teller,
                       {.jobs = plan.jobs,
                        .metadata = plan.metadata.get(),
                        .stop = stop,
                        .arrangement = plan.arrangement.get()});
    PageOutcome outcome;
    outcome.counted = teller.counted;
    if (stop.stop_requested()) {
        outcome.stopped = true;
        return outcome;
    }
    if (!composed) {
        throw Error("Page " + std::to_string(page) + " has no photographs");
    }
    outcome.written = sink.take(plan, page, *composed);
    outcome.told = std::move(teller.told);
    outcome.problems = std::move(composed->problems);
    return outcome;
}

// Page numbers in rising order as "1, 3-5".
std::string pageRanges(const std::vector<int>& pages) {
    std::string text;
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t last = i;
        while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1) {
            ++last;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(pages[i]);
        if (last > i) {
            text += '-';
            text += std::to_string(pages[last]);
        }
        i = last + 1;
    }
    return text;
}

void tell(RunObserver& observer, const std::vector<Told>& told) {
    for (const Told& item : told) {
        switch (item.kind) {
            case Told::Kind::Note:
                observer.note(item.text);
                break;
            case Told::Kind::Warning:
                observer.warning(item.text);
                break;
            case Told::Kind::Failure:
                observer.failure(item.failure);
                break;
        }
    }
}

// Abandons the sink when the run is left early, however it is left.
class AbandonUnlessDone {
public:
    explicit AbandonUnlessDone(RunSink& sink) : m_sink(sink) {}
    ~AbandonUnlessDone() {
        if (!m_done) {
            m_sink.abandon();
        }
    }
    AbandonUnlessDone(const AbandonUnlessDone&) = delete;
    AbandonUnlessDone& operator=(const AbandonUnlessDone&) = delete;
    void done() { m_done = true; }

private:
    RunSink& m_sink;
    bool m_done = false;
};

}  // namespace

std::string RunSink::notWritten(const std::vector<int>& pages) const {
    std::string text = "Pages not written: ";
    text += pageRanges(pages);
    return text;
}

std::int64_t RunResult::failedPhotos() const {
    return std::count_if(failures.begin(), failures.end(), [](const PhotoFailure& failure) {
        return failure.problem == PhotoProblem::Unreadable ||
               failure.problem == PhotoProblem::Damaged;
    });
}

std::string messageOnOneLine(std::string message, std::string_view fileName) {
    if (!fileName.empty() && message.starts_with(fileName) &&
        message.compare(fileName.size(), 1, "\n") == 0) {
        message.replace(fileName.size(), 1, ": ");
    }
    return message;
}

RunResult runPages(const RunPlan& plan, RunSink& sink, RunObserver& observer, RunProgress* progress,
                   std::stop_token stop) {
    RunResult result;
    result.failures = plan.leftOut;
    const int pages = std::max(0, plan.lastPage - plan.firstPage + 1);
    sink.check(plan);
    sink.start(plan);
    AbandonUnlessDone abandon(sink);
    if (progress != nullptr) {
        std::int64_t photos = 0;
        for (int page = plan.firstPage; page <= plan.lastPage; ++page) {
            photos += plan.photosOn(page);
        }
        progress->start(pages, photos);
    }
    // Several pages at once when there are several, each decoding its photographs ahead on the
    // processors they share: a page that is done, or a short last page, leaves its processors
    // to the others instead of idle.
    const int inFlight = std::clamp(plan.jobs, 1, std::max(1, pages));
    // The fonts are loaded on one of the processors while the first pages prepare their
    // photographs, instead of by every page at once as it begins.
    std::future<void> fonts;
    if (inFlight > 1) {
        fonts = std::async(std::launch::async, [&plan, slot = ProcessorSlot()]() mutable {
            const ProcessorSlot processor = std::move(slot);  // given back when they are loaded
            loadPageFonts(plan.layout, plan.look);
        });
    }
    std::deque<std::pair<int, std::future<PageOutcome>>> running;
    int next = plan.firstPage;
    std::vector<int> notWritten;
    bool stopped = false;  // a page was left unplaced for the stop
    const auto mayStart = [&] {
        return notWritten.empty() && !stop.stop_requested() && next <= plan.lastPage;
    };
    while (mayStart() || !running.empty()) {
        while (mayStart() && static_cast<int>(running.size()) < inFlight) {
            running.emplace_back(next, std::async(std::launch::async, composeOne, std::cref(plan),
                                                  next, std::ref(sink), progress, stop));
            ++next;
        }
        if (running.empty()) {
            break;  // stopped since the loop's test
        }
        const int page = running.front().first;
        std::future<PageOutcome> pending = std::move(running.front().second);
        running.pop_front();
        try {
            PageOutcome outcome = pending.get();
            if (outcome.stopped) {
                continue;
            }
            tell(observer, outcome.told);
            if (!notWritten.empty()) {
                // The run is not finished: the page stays as far as it was taken.
            } else if (stop.stop_requested()) {
                stopped = true;
            } else {
                sink.place(plan, page);
            }
            result.failures.insert(result.failures.end(), outcome.problems.begin(),
                                   outcome.problems.end());
            result.written.insert(result.written.end(), outcome.written.begin(),
                                  outcome.written.end());
            ++result.pagesDone;
            if (progress != nullptr) {
                progress->pageDone(plan.photosOn(page) - outcome.counted);
            }
            observer.pageDone(page, outcome.written);
        } catch (const std::exception& error) {
            observer.pageFailed(page, error.what());
            notWritten.push_back(page);
        }
    }
    if (!notWritten.empty()) {
        for (int page = next; page <= plan.lastPage; ++page) {
            notWritten.push_back(page);
        }
        throw Error(sink.notWritten(notWritten));
    }
    if (stopped || result.pagesDone < pages) {
        result.stopped = true;
        return result;
    }
    const std::vector<std::string> finished = sink.finish(plan);
    abandon.done();
    result.written.insert(result.written.end(), finished.begin(), finished.end());
    return result;
}

}  // namespace quorlen
