#include "cli/pagerun.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "raster/terminaltext.h"
#include "run/progress.h"
#include "run/run.h"
#include "run/sinks.h"

namespace quorlen::cli {
namespace {

RunPlan planOf(const PageRun& run) {
    RunPlan plan;
    plan.layout = run.layout;
    plan.look = run.look;
    plan.files = run.files;
    plan.watermark = run.watermark;
    plan.screen = run.screen;
    plan.title = run.title;
    plan.order = run.order;
    plan.sortDates = run.sortDates;
    plan.firstPage = run.firstPage;
    plan.lastPage = run.lastPage;
    plan.jobs = run.jobs;
    plan.metadata = run.metadata;
    return plan;
}

std::unique_ptr<RunSink> sinkOf(const PageRun& run) {
    if (run.pdf) {
        return pdfSink(run.stem + run.extension);
    }
    return pageFilesSink(run.stem, run.extension, run.map, run.index);
}

// Every line on `out` as "quorlen-cli: TEXT", and with a progress, one line of it: updated in
// place on a terminal, one line a page elsewhere.
class PrintingObserver final : public RunObserver {
public:
    PrintingObserver(std::FILE* out, const RunProgress* progress = nullptr, bool pdf = false,
                     std::string background = {})
        : m_out(out),
          m_progress(progress),
          m_pdf(pdf),
          m_background(std::move(background)),
          m_terminal(::isatty(::fileno(out)) != 0) {}
    ~PrintingObserver() override {
        if (m_shown) {
            printText(m_out, kClearLine, "", "");
        }
    }
    PrintingObserver(const PrintingObserver&) = delete;
    PrintingObserver& operator=(const PrintingObserver&) = delete;

    void note(const std::string& text) override { message(text); }
    void warning(const std::string& text) override { message(text); }
    // The window's message names the file only; here the reader's reason follows it.
    void failure(const PhotoFailure& failure) override {
        const std::string named = "File: [" + std::to_string(failure.place) + "] " + failure.path;
        switch (failure.problem) {
            case PhotoProblem::Unreadable:
                message(named + " failed to load: " + failure.reason);
                break;
            case PhotoProblem::Damaged:
                message(named + " is damaged: " + failure.reason);
                break;
            case PhotoProblem::LeftOut:
                message(failure.path + ": " + failure.reason);
                break;
        }
    }
    // The page's own file, first of those written; a PDF's pages have none.
    void pageDone(int, const std::vector<std::string>& written) override {
        if (!m_pdf && !written.empty()) {
            printText(stdout, written.front());
            std::fflush(stdout);
        }
        show();
    }
    void pageFailed(int, const std::string& text) override { print(text); }

private:
    // Back to the start of the line, and the line cleared.
    static constexpr std::string_view kClearLine = "\r\033[K";

    void message(const std::string& text) { print(messageOnOneLine(text, m_background)); }

    // One line each, whatever the text holds.
    void print(const std::string& text) {
        printText(m_out, m_shown ? kClearLine : "", "quorlen-cli: " + text, "\n");
        m_shown = false;
        if (m_terminal) {
            show();  // the progress line again, under the message
        }
    }

    // On a terminal the one line, redrawn in place; elsewhere a line of its own.
    void show() {
        if (m_progress == nullptr) {
            return;
        }
        const RunProgress::Snapshot now = m_progress->now();
        if (now.pagesDone == 0) {
            return;
        }
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f", now.photosPerSecond);
        printText(m_out, m_terminal ? kClearLine : "",
                  "quorlen-cli: " + std::to_string(now.pagesDone) + "/" +
                      std::to_string(now.pages) + " pages, " + rate + " photographs/s, " +
                      durationText(now.secondsLeft.value_or(0)) + " left",
                  m_terminal ? "" : "\n");
        std::fflush(m_out);
        m_shown = m_terminal;
    }

    std::FILE* m_out;
    const RunProgress* m_progress;
    bool m_pdf;
    std::string m_background;
    bool m_terminal;
    bool m_shown = false;
};

}  // namespace

std::string messageOnOneLine(std::string message, std::string_view fileName) {
    return quorlen::messageOnOneLine(std::move(message), fileName);
}

std::string chooseRunIndex(const std::string& stem, std::FILE* messages) {
    PrintingObserver observer(messages);
    return quorlen::chooseRunIndex(stem, observer);
}

void checkPageTargets(const PageRun& run) {
    sinkOf(run)->check(planOf(run));
}

int composePages(const PageRun& run, std::FILE* messages) {
    const RunPlan plan = planOf(run);
    const std::unique_ptr<RunSink> sink = sinkOf(run);
    RunProgress progress;
    const RunResult result = [&] {
        PrintingObserver observer(messages, run.quiet ? nullptr : &progress, run.pdf,
                                  run.look.tileFile);
        return runPages(plan, *sink, observer, &progress);
    }();
    if (run.pdf) {
        printText(stdout, run.stem + run.extension);
    }
    return static_cast<int>(result.failedPhotos());
}

}  // namespace quorlen::cli
