/*
 * Sends small runs through the PDF, printer and page file sinks and reads the results back: the
 * PDF through qpdf, printed pages as pixels, the HTML maps and index as text. A test makes a plan
 * with planOf, builds a sink and passes both to runPages with a RecordingObserver. For page files
 * with an index, chooseRunIndex comes first, since its answer is given to the sink. The last test
 * needs no sink: it checks how checkRunOutput splits or refuses an output name before any page
 * exists.
 */
#include "run/sinks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <sstream>

#include "picturefiles/imagemap.h"
#include "picturefiles/pdfdocument.h"
#include "run/run_fixture.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using testing_support::photographs;
using testing_support::planOf;
using testing_support::readFile;
using testing_support::RecordingObserver;

// What qpdf --check says of a file, empty when it finds nothing wrong.
std::string qpdfComplaints(const std::string& file) {
    // The streams are declared before the job, so they are destroyed after it; the logger writes
    // through pointers to them.
    std::ostringstream out, err;
    const auto logger = QPDFLogger::create();
    logger->setOutputStreams(&out, &err);
    QPDFJob job;
    job.setLogger(logger);
    // qpdf finds the end of the arguments by the closing nullptr, so it has to stay last.
    const char* argv[] = {"qpdf", "--check", file.c_str(), nullptr};
    job.initializeFromArgv(argv);
    job.run();
    // On success the standard output holds only the ordinary report, so just the error text is
    // returned. On failure both are, to show what went wrong.
    return job.getExitCode() == 0 ? err.str() : out.str() + err.str();
}

// Each page on its paper (or its pixels at 96 dpi), its picture the page's pixels, a link over
// every photograph in order: file: addresses, or paths relative to the PDF's folder.
TEST(PdfSink, EveryPageOnItsPaperWithALinkOnEachPhotograph) {
    // The cases differ in how the page gets its size and how links are written. A resolution of 0
    // stands for none given, and the sizes are then expected at 96 dpi.
    const struct {
        const char* what;
        PageMode mode;
        std::int32_t resolution;
        bool relative;
    } cases[] = {
        {"100 x 45 mm at 150 dpi", PageMode::Custom, 150, false},
        {"a page of pixels", PageMode::Single, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempFolder temp;
        // Photographs and PDF go into neighbouring folders, so a relative link has to climb out of
        // one and into the other: ../photos/ and the name.
        fs::create_directories(temp.path() / "photos");
        fs::create_directories(temp.path() / "sheets");
        std::vector<std::string> files;
        for (const std::string& photo : photographs(5)) {
            // The new names contain a space, so both forms of link are tried on a name that is not
            // plain letters.
            files.push_back(
                (temp.path() / "photos" / ("shot " + fs::path(photo).filename().string()))
                    .string());
            fs::copy_file(photo, files.back());
        }
        RunPlan plan = planOf(files);
        plan.look.mode = c.mode;
        plan.look.singleRow = true;
        plan.look.resolution = c.resolution;
        plan.look.relativeLinks = c.relative;
        // planOf made its layout from other settings, so it is worked out again after the look is
        // changed. lastPage follows, because pageCount depends on the layout.
        plan.layout =
            SpinEdit1Change(withStartingCell(plan.look.layoutInput(5, plan.screen))).derived;
        plan.lastPage = plan.pageCount();
        // Five photographs, three to a page: pages of three and two in both cases.
        ASSERT_EQ(plan.pageCount(), 2);
        const std::string pdf = (temp.path() / "sheets" / "run.pdf").string();
        const auto sink = pdfSink(pdf);
        RecordingObserver observer;
        const RunResult result = runPages(plan, *sink, observer);
        EXPECT_EQ(result.written, std::vector<std::string>{pdf});
        EXPECT_EQ(observer.events, (std::vector<std::string>{"done 1", "done 2"}));
        EXPECT_EQ(
            std::distance(fs::directory_iterator(temp.path() / "sheets"), fs::directory_iterator()),
            1);  // no temporary left beside it
        EXPECT_EQ(qpdfComplaints(pdf), "");

        QPDF read;
        read.processFile(pdf.c_str());
        EXPECT_EQ(read.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), "Run");
        const auto pages = QPDFPageDocumentHelper(read).getAllPages();
        ASSERT_EQ(pages.size(), 2u);
        // PDF lengths are in points, 72 to the inch, so a pixel is 72 / 150 = 0.48 points in the
        // first case and 72 / 96 = 0.75 in the second.
        const double pixel = 72.0 / (c.resolution > 0 ? c.resolution : 96);
        // Paper given in millimetres must not be sized from whole pixels. 100 mm is 283.46 points,
        // while at 150 dpi 590 pixels would give 283.2 and 591 would give 283.68, both outside the
        // 0.01 allowed.
        const double width =
            c.mode == PageMode::Custom ? 100 * 72 / 25.4 : plan.layout.PageWidthPx * pixel;
        const double height =
            c.mode == PageMode::Custom ? 45 * 72 / 25.4 : plan.layout.PageHeightPx * pixel;
        for (std::size_t page = 0; page < pages.size(); ++page) {
            QPDFPageObjectHelper sheet = pages[page];
            QPDFObjectHandle box = sheet.getObjectHandle().getKey("/MediaBox");
            // A MediaBox lists two opposite corners. Items 2 and 3 are the far corner, which
            // equals width and height for a page that starts at 0, 0.
            EXPECT_NEAR(box.getArrayItem(2).getNumericValue(), width, 0.01) << page;
            EXPECT_NEAR(box.getArrayItem(3).getNumericValue(), height, 0.01) << page;
            auto images = sheet.getImages();
            ASSERT_EQ(images.size(), 1u);
            QPDFObjectHandle picture = images.begin()->second.getDict();
            EXPECT_EQ(picture.getKey("/Width").getIntValue(), plan.layout.PageWidthPx);
            EXPECT_EQ(picture.getKey("/Height").getIntValue(), plan.layout.PageHeightPx);
            auto links = sheet.getAnnotations("/Link");
            ASSERT_EQ(links.size(), page == 0 ? 3u : 2u) << page;
            for (std::size_t i = 0; i < links.size(); ++i) {
                // Three photographs go before each later page: the second link of the second page
                // is files[3 * 1 + 1], the fifth photograph.
                const std::string& photo = files[3 * page + i];
                QPDFObjectHandle action = links[i].getObjectHandle().getKey("/A");
                // A relative link names its target in a file specification, hence /F inside /F,
                // while a full address stands under /URI.
                if (c.relative) {
                    EXPECT_EQ(action.getKey("/F").getKey("/F").getUTF8Value(),
                              "../photos/" + fs::path(photo).filename().string());
                } else {
                    EXPECT_EQ(action.getKey("/URI").getUTF8Value(), fileUri(photo));
                }
            }
        }
    }
}

// Pages composed side by side reach the printer one by one in page order, each as composed.
TEST(PrinterSink, PagesArePrintedInPageOrder) {
    class Printer final : public PrintedPages {
    public:
        // Keeps a copy of each page in the order of arrival. There is no lock, so this printer
        // relies on being called for one page at a time.
        void printPage(const Raster& page) override { pages.push_back(page); }
        void finish() override { finished = true; }
        std::vector<Raster> pages;
        bool finished = false;
    } printer;
    // Eight photographs make three pages, the last with two, and three jobs let all of them be
    // composed at once, so they may well be ready out of order.
    const RunPlan plan = planOf(photographs(8), 3);
    const auto sink = printerSink(printer);
    RecordingObserver observer;
    runPages(plan, *sink, observer);
    EXPECT_TRUE(printer.finished);
    ASSERT_EQ(printer.pages.size(), 3u);
    for (int page = 1; page <= 3; ++page) {
        ComposeObserver quiet;
        // Each page is composed again by itself as the reference. ComposeRunPage counts pages from
        // 0, hence page - 1.
        const auto alone =
            ComposeRunPage(plan.layout, plan.look, plan.files, page - 1, plan.watermark, quiet);
        ASSERT_TRUE(alone);
        const Raster& printed = printer.pages[page - 1];
        ASSERT_EQ(printed.width(), alone->page->width());
        ASSERT_EQ(printed.height(), alone->page->height());
        for (std::int32_t y = 0; y < printed.height(); ++y) {
            // Compares three bytes for each pixel of the row; whatever a row may hold beyond its
            // pixels is not looked at. The assertion stops at the first row that differs.
            ASSERT_EQ(0, std::memcmp(printed.scanLine(y), alone->page->scanLine(y),
                                     3 * static_cast<std::size_t>(printed.width())))
                << "page " << page << ", row " << y;
        }
    }
}

// Pages 2 and 3 of three are composed: their maps link to their neighbours and the index, and
// the index shows every page of the run.
TEST(PageFilesSink, MapsLinkTheirNeighboursAndTheIndexListsEveryPage) {
    testing_support::TempFolder temp;
    const std::string stem = temp.file("s");
    RecordingObserver observer;
    const std::string index = chooseRunIndex(stem, observer);
    EXPECT_EQ(index, temp.file("index.html"));
    RunPlan plan = planOf(photographs(9));
    // lastPage stays 3 as planOf set it, so pages 2 and 3 are made from six of the nine
    // photographs.
    plan.firstPage = 2;
    const auto sink = pageFilesSink(stem, ".jpg", true, index);
    const RunResult result = runPages(plan, *sink, observer);
    // The order is fixed too: for each page the picture, its map and its thumbnail, and the index
    // after all pages.
    EXPECT_EQ(result.written,
              (std::vector<std::string>{stem + "-2.jpg", stem + "-2.html", stem + "-2.thumb.jpg",
                                        stem + "-3.jpg", stem + "-3.html", stem + "-3.thumb.jpg",
                                        index}));
    EXPECT_FALSE(fs::exists(stem + "-1.jpg"));
    // Page 2 links back to s-1.html although this run does not write it, since links follow the
    // whole run and not the range. Page 3 is the last, so it has no next link.
    const struct {
        int page;
        const char* links;
    } maps[] = {
        {2,
         "<p><a href=\"s-1.html\">previous</a> | <a href=\"index.html\">index</a> | "
         "<a href=\"s-3.html\">next</a></p>"},
        {3, "<p><a href=\"s-2.html\">previous</a> | <a href=\"index.html\">index</a></p>"},
    };
    for (const auto& map : maps) {
        const std::string text = readFile(stem + "-" + std::to_string(map.page) + ".html");
        EXPECT_NE(text.find(map.links), std::string::npos) << map.page << ":\n" << text;
    }
    const std::string text = readFile(index);
    EXPECT_NE(text.find(kRunIndexMark), std::string::npos);
    // The totals are those of the whole run, not of the two pages made here.
    EXPECT_NE(text.find("3 sheets, 9 photographs"), std::string::npos) << text;
    for (int page = 1; page <= 3; ++page) {
        const std::string name = "s-" + std::to_string(page);
        EXPECT_NE(text.find("<a href=\"" + name + ".html\"><img src=\"" + name + ".thumb.jpg\""),
                  std::string::npos)
            << name;
    }
}

// index.html is the run's unless a file there is no run's: then that one is left alone, even
// by the run, and the index goes to s-index.html; when that too is no run's, the run is refused.
TEST(PageFilesSink, AnIndexNoRunWroteIsLeftAlone) {
    const std::string foreign = "<html><body>My gallery</body></html>";
    // The index of an empty run is enough to be recognised as a run's own; what it lists does not
    // matter.
    const std::string ours = runIndexText(RunIndex{});
    const struct {
        const char* shared;  // what index.html holds; nullptr for nothing
        const char* own;     // what s-index.html holds
        const char* chosen;  // nullptr: refused
        // Whether one event tells that the index goes to another name. The refused case throws
        // instead, so its value is not used.
        bool told;
    } cases[] = {
        {nullptr, nullptr, "index.html", false},
        {ours.c_str(), nullptr, "index.html", false},
        {foreign.c_str(), nullptr, "s-index.html", true},
        {foreign.c_str(), ours.c_str(), "s-index.html", true},
        {foreign.c_str(), foreign.c_str(), nullptr, false},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no index is left over from the case before.
        testing_support::TempFolder temp;
        const std::string stem = temp.file("s");
        if (c.shared != nullptr) {
            testing_support::writeFile(temp.file("index.html"), c.shared);
        }
        if (c.own != nullptr) {
            testing_support::writeFile(temp.file("s-index.html"), c.own);
        }
        SCOPED_TRACE(std::string(c.shared == nullptr ? "nothing" : c.shared) + " / " +
                     (c.own == nullptr ? "nothing" : c.own));
        RecordingObserver observer;
        if (c.chosen == nullptr) {
            EXPECT_THROW(chooseRunIndex(stem, observer), Error);
            continue;
        }
        const std::string index = chooseRunIndex(stem, observer);
        EXPECT_EQ(index, temp.file(c.chosen));
        // Counted before runPages, which adds its own events to the same observer.
        EXPECT_EQ(observer.events.size(), c.told ? 1u : 0u);
        const auto sink = pageFilesSink(stem, ".jpg", true, index);
        runPages(planOf(photographs(2)), *sink, observer);
        // The index just written must be recognised as a run's, or the next run into this folder
        // would treat it as somebody else's.
        EXPECT_TRUE(isRunIndex(index));
        // When the run took index.html itself the text has rightly changed, so the comparison is
        // only for a file the run had to leave alone.
        if (c.shared != nullptr && index != temp.file("index.html")) {
            EXPECT_EQ(readFile(temp.file("index.html")), c.shared);
        }
    }
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

// The output's name decides where the pages go before any is composed: a name that could never
// be written is refused at once, not after the first page.
TEST(RunOutput, TheNameDecidesThePagesOrThePdfAndIsRefusedWhenNothingCanWriteIt) {
    // A size the formats in the table can hold, so that those cases turn on the name alone.
    DerivedLayout layout;
    layout.PageWidthPx = 1121;
    layout.PageHeightPx = 792;
    const struct {
        const char* output;
        bool pdf;
        // The stem keeps its folder, and the extension keeps the case it was typed in: .PDF is
        // recognised as a PDF and returned as .PDF. Refused cases leave both empty, and they are
        // not compared.
        const char* stem;
        const char* extension;
        const char* refusal;  // part of the Error's text, or none
    } cases[] = {
        {"sheets/strip.jpg", false, "sheets/strip", ".jpg", nullptr},
        {"Proofs.PDF", true, "Proofs", ".PDF", nullptr},
        {"sheets/", false, "", "", "-o needs a file name with a picture extension"},
        {"strip", false, "", "", "-o needs a file name with a picture extension"},
        {"strip.xyz", false, "", "", "Unknown picture file extension (.xyz)"},
    };
    for (const auto& c : cases) {
        if (c.refusal != nullptr) {
            try {
                checkRunOutput(c.output, layout);
                // Reached only when nothing was thrown. ADD_FAILURE records it without leaving the
                // test, so the remaining names are still tried.
                ADD_FAILURE() << c.output << " was taken";
            } catch (const Error& error) {
                EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos)
                    << c.output << ": " << error.what();
            }
            continue;
        }
        const RunOutput checked = checkRunOutput(c.output, layout);
        EXPECT_EQ(checked.pdf, c.pdf) << c.output;
        EXPECT_EQ(checked.stem, c.stem) << c.output;
        EXPECT_EQ(checked.extension, c.extension) << c.output;
    }
    // A page larger than its format holds is refused by the format's own limit.
    layout.PageWidthPx = 100000;
    layout.PageHeightPx = 100000;
    EXPECT_THROW(checkRunOutput("strip.jp2", layout), Error);
}

}  // namespace
}  // namespace quorlen
