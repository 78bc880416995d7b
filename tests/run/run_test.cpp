#include "run/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>

#include "raster/processors.h"
#include "run/run_fixture.h"
#include "run/sinks.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using testing_support::photograph;
using testing_support::photographs;
using testing_support::planOf;
using testing_support::RecordingObserver;
using testing_support::WatchedSink;

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ProcessorBudget {
public:
    explicit ProcessorBudget(int processors) { setProcessorBudget(processors); }
    ~ProcessorBudget() { setProcessorBudget(0); }
};

// Page 1's name is a link into a folder that is not there, which only its save finds: page 2,
// under way beside it, is finished and told; pages 3 and 4 are never started.
TEST(RunPages, APageThatCannotBeWrittenStopsTheRun) {
    testing_support::TempFolder temp;
    const std::string stem = temp.file("s");
    fs::create_symlink("missing/s-1.jpg", stem + "-1.jpg");
    const RunPlan plan = planOf(photographs(12), 2);
    ASSERT_EQ(plan.pageCount(), 4);
    auto files = pageFilesSink(stem, ".jpg", false, "");
    WatchedSink sink(*files);
    RecordingObserver observer;
    try {
        runPages(plan, sink, observer);
        FAIL() << "the run ended without an error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Pages not written: 1, 3-4");
    }
    EXPECT_EQ(sink.taken, (std::set<int>{1, 2}));
    EXPECT_EQ(observer.events, (std::vector<std::string>{"failed 1", "done 2"}));
    ASSERT_EQ(observer.messages.size(), 1u);
    EXPECT_TRUE(observer.messages[0].starts_with("Cannot create file \"" + stem + "-1.jpg\"."))
        << observer.messages[0];
    EXPECT_EQ(observer.pageFiles, (std::vector<std::vector<std::string>>{{stem + "-2.jpg"}}));
    EXPECT_EQ(entries(temp.path()), (std::vector<std::string>{"s-1.jpg", "s-2.jpg"}));
    EXPECT_TRUE(sink.abandoned);
    EXPECT_FALSE(sink.finished);
}

// One failed page and the PDF is not written at all: no file and no temporary beside it.
TEST(RunPages, APdfWithAFailedPageIsNotWritten) {
    testing_support::TempFolder temp;
    const std::string pdf = temp.file("run.pdf");
    const RunPlan plan = planOf(photographs(9), 2);
    auto document = pdfSink(pdf);
    WatchedSink sink(*document);
    sink.refused = 1;
    RecordingObserver observer;
    try {
        runPages(plan, sink, observer);
        FAIL() << "the run ended without an error";
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), "\"" + pdf + "\" was not written");
    }
    EXPECT_EQ(observer.events, (std::vector<std::string>{"failed 1", "done 2"}));
    EXPECT_TRUE(sink.placed.empty());
    EXPECT_TRUE(entries(temp.path()).empty());
}

// The stop is asked as the first page is taken. With one processor, pages 1 and 2 start side by
// side but compose one after the other: the one that gets the processor second stops before its
// first photograph and is not written, and page 3 is never started. The first page's files
// stay; the PDF leaves nothing.
TEST(RunPages, AStoppedRunStartsNoPageAndWritesNoneUnderWay) {
    const ProcessorBudget one(1);
    for (const bool pdf : {false, true}) {
        SCOPED_TRACE(pdf ? "PDF" : "page files");
        testing_support::TempFolder temp;
        const RunPlan plan = planOf(photographs(9), 2);
        auto inner = pdf ? pdfSink(temp.file("run.pdf"))
                         : pageFilesSink(temp.file("s"), ".jpg", true, temp.file("i.html"));
        WatchedSink sink(*inner);
        std::stop_source stop;
        sink.onTake = [&stop](int) { stop.request_stop(); };
        RecordingObserver observer;
        RunProgress progress;
        const RunResult result = runPages(plan, sink, observer, &progress, stop.get_token());
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(result.pagesDone, 1);
        ASSERT_EQ(sink.taken.size(), 1u);
        const int first = *sink.taken.begin();
        EXPECT_TRUE(first == 1 || first == 2) << first;
        EXPECT_TRUE(sink.placed.empty());
        EXPECT_TRUE(sink.abandoned);
        EXPECT_FALSE(sink.finished);
        EXPECT_EQ(observer.events, std::vector<std::string>{"done " + std::to_string(first)});
        // No photograph of the other two pages was composed.
        EXPECT_EQ(progress.now().photosDone, 3);
        const std::string page = "s-" + std::to_string(first);
        const std::vector<std::string> left =
            pdf ? std::vector<std::string>{}
                : std::vector<std::string>{page + ".html", page + ".jpg", page + ".thumb.jpg"};
        EXPECT_EQ(entries(temp.path()), left);
    }
}

// A damaged photograph on page 1 and an unreadable one on page 2: each told before its page is
// done, and the result holds them after the paths that gave no photograph.
TEST(RunPages, PhotographsNotWholeOnTheirPagesAreToldByKindPlaceAndPage) {
    testing_support::TempFolder temp;
    const std::string damaged = testing_support::dataPath("corrupt/jpeg_cut_in_scan.jpg");
    const std::string unreadable = testing_support::dataPath("corrupt/jpeg_cut_before_scan.jpg");
    RunPlan plan = planOf({photograph(1), damaged, photograph(2), photograph(3), unreadable}, 2);
    const PhotoFailure leftOut{.path = temp.file("none"),
                               .problem = PhotoProblem::LeftOut,
                               .reason = "No such file or directory"};
    plan.leftOut = {leftOut};
    auto sink = pageFilesSink(temp.file("s"), ".png", false, "");
    RecordingObserver observer;
    RunProgress progress;
    const RunResult result = runPages(plan, *sink, observer, &progress);

    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"failure 2", "done 1", "failure 5", "done 2"}));
    ASSERT_EQ(result.failures.size(), 3u);
    EXPECT_EQ(result.failures[0].path, leftOut.path);
    EXPECT_EQ(result.failures[0].problem, PhotoProblem::LeftOut);
    const struct {
        const std::string& path;
        PhotoProblem problem;
        std::int64_t place;
        int page;
    } expected[] = {{damaged, PhotoProblem::Damaged, 2, 1},
                    {unreadable, PhotoProblem::Unreadable, 5, 2}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const PhotoFailure& failure = result.failures[i + 1];
        EXPECT_EQ(failure.path, expected[i].path);
        EXPECT_EQ(failure.problem, expected[i].problem) << failure.path;
        EXPECT_EQ(failure.place, expected[i].place) << failure.path;
        EXPECT_EQ(failure.page, expected[i].page) << failure.path;
        EXPECT_FALSE(failure.reason.empty()) << failure.path;
        ASSERT_EQ(observer.failures.size(), 2u);
        EXPECT_EQ(observer.failures[i].reason, failure.reason);
    }
    EXPECT_EQ(result.failures[1].reason, "the picture ends early");
    // The paths left out are no photographs on a page.
    EXPECT_EQ(result.failedPhotos(), 2);
    EXPECT_EQ(result.written,
              (std::vector<std::string>{temp.file("s-1.png"), temp.file("s-2.png")}));
    // Every photograph counts, read or not.
    const RunProgress::Snapshot done = progress.now();
    EXPECT_EQ(done.pagesDone, 2);
    EXPECT_EQ(done.photosDone, 5);
}

}  // namespace
}  // namespace quorlen
