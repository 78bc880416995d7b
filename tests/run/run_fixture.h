#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "picturefiles/test_paths.h"
#include "raster/error.h"
#include "run/run.h"
#include "strip/layout.h"

namespace quorlen::testing_support {

// Photograph n (from 1) of the fixtures, eight small JPEG files taken in turn.
inline std::string photograph(int n) {
    return dataPath("formats/orientation-" + std::to_string((n - 1) % 8 + 1) + ".jpg").string();
}

inline std::vector<std::string> photographs(int count) {
    std::vector<std::string> files;
    for (int n = 1; n <= count; ++n) {
        files.push_back(photograph(n));
    }
    return files;
}

// A run of every page of `files`, three photographs to a page of 100 x 45 mm at 150 dpi.
inline RunPlan planOf(std::vector<std::string> files, int jobs = 1) {
    RunPlan plan;
    plan.look.mode = PageMode::Custom;
    plan.look.customWidthMm = 100;
    plan.look.customHeightMm = 45;
    plan.look.columnsText = "3";
    plan.look.resolution = 150;
    plan.screen = {15000, 15000, 2540.0, 2540.0};
    plan.layout = SpinEdit1Change(withStartingCell(plan.look.layoutInput(
                                      static_cast<std::int32_t>(files.size()), plan.screen)))
                      .derived;
    EXPECT_EQ(plan.layout.ImagesPerPage, 3);
    plan.files = std::move(files);
    plan.lastPage = plan.pageCount();
    plan.jobs = jobs;
    plan.title = "Run";
    return plan;
}

// What a run told, one line an event in the order it came: "failure 2", "done 1", "failed 3".
class RecordingObserver final : public RunObserver {
public:
    void note(const std::string& text) override { events.push_back("note " + text); }
    void failure(const PhotoFailure& failure) override {
        events.push_back("failure " + std::to_string(failure.place));
        failures.push_back(failure);
    }
    void warning(const std::string& text) override { events.push_back("warning " + text); }
    void pageDone(int page, const std::vector<std::string>& written) override {
        events.push_back("done " + std::to_string(page));
        pageFiles.push_back(written);
    }
    void pageFailed(int page, const std::string& message) override {
        events.push_back("failed " + std::to_string(page));
        messages.push_back(message);
    }

    std::vector<std::string> events;
    std::vector<PhotoFailure> failures;
    std::vector<std::vector<std::string>> pageFiles;  // each page's, as pageDone told them
    std::vector<std::string> messages;                // each failed page's
};

// A sink around another that records the pages taken and placed, and may refuse a page or do
// something as one is taken (on the page's thread).
class WatchedSink final : public RunSink {
public:
    explicit WatchedSink(RunSink& inner) : m_inner(inner) {}

    void check(const RunPlan& plan) override { m_inner.check(plan); }
    void start(const RunPlan& plan) override { m_inner.start(plan); }
    std::vector<std::string> take(const RunPlan& plan, int page, ComposedPage& composed) override {
        {
            const std::lock_guard lock(m_mutex);
            taken.insert(page);
        }
        if (onTake) {
            onTake(page);
        }
        if (page == refused) {
            throw Error("Page " + std::to_string(page) + " refused");
        }
        return m_inner.take(plan, page, composed);
    }
    void place(const RunPlan& plan, int page) override {
        placed.push_back(page);
        m_inner.place(plan, page);
    }
    std::vector<std::string> finish(const RunPlan& plan) override {
        finished = true;
        return m_inner.finish(plan);
    }
    void abandon() override {
        abandoned = true;
        m_inner.abandon();
    }
    std::string notWritten(const std::vector<int>& pages) const override {
        return m_inner.notWritten(pages);
    }

    std::function<void(int page)> onTake;
    int refused = 0;
    std::set<int> taken;
    std::vector<int> placed;
    bool finished = false;
    bool abandoned = false;

private:
    RunSink& m_inner;
    std::mutex m_mutex;
};

}  // namespace quorlen::testing_support
