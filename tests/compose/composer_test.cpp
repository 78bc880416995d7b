/*
 * Composes real pages from photographs written to a temporary folder or taken from the test data,
 * then checks the finished page by its pixels, its image-map lines and its placed rectangles, and
 * checks what the observer was told. The usual path is a photograph file, a layout derived for a
 * file count, a PageLook, and a RunCounter that carries the position in the run from one page to
 * the next. Where a drawn detail is under test, two pages that differ in that detail alone are
 * compared, so no reference pictures are kept. Some tests change settings shared by the process
 * (processor budget, decoding limits, default locale), which have to be put back before other
 * tests run.
 */
#include "compose/composer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <stop_token>

#include "picturefiles/photograph.h"
#include "picturefiles/save2file.h"
#include "picturefiles/test_paths.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "raster/memorybudget.h"
#include "raster/processors.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// Records what the composer tells the window.
class Recorder final : public ComposeObserver {
public:
    void setTitle(const std::string& t) override { titles.push_back(t); }
    void setCounterLabel(const std::string& l) override { labels.push_back(l); }
    void setProgressRange(int lo, int hi) override { range = {lo, hi}; }
    void setProgressPosition(int p) override { position = p; }
    void showMessage(const std::string& m) override { messages.push_back(m); }
    void noteDamage(const std::string& m) override { damages.push_back(m); }
    void processEvents() override { ++events; }

    // Messages receive files that failed to load and backgrounds that could not be used; damages
    // receive photographs that were still placed although their data is incomplete. Keeping them
    // apart lets a test demand one and the absence of the other.
    std::vector<std::string> titles, labels, messages, damages;
    // Starts at a value no test expects, so the {0, 0} reported for an empty run can be told from
    // no report at all.
    std::pair<int, int> range{-1, -1};
    int position = -1;
    int events = 0;
};

// gtest builds a new fixture object, and with it a new m_temp, for each test. The helpers write
// files through m_folder, so the paths they return are full paths, while a page's area lines link
// the bare file name.
class ComposerTest : public testing::Test {
protected:
    // A JPEG photograph of the size, in one colour with a darker band so resizing has edges.
    std::string photo(const std::string& name, std::int32_t w, std::int32_t h,
                      Colour colour = Colour::fromRgb(40, 120, 200)) {
        const std::string key = name + std::to_string(w) + "x" + std::to_string(h);
        auto raster = CreateBitmap24(w, h, colour);
        raster->setBrushColour(Colour::fromRgb(20, 60, 100));
        // For a height of 300 the band runs from row 100 to row 150. Tests that sample the plain
        // colour therefore pick rows in the top third, such as 10 or 40 rows below the top of a
        // photograph placed 164 high.
        raster->fillRect({0, h / 3, w, h / 2});
        const std::string path = (m_folder / name).string();
        SaveGraphicToFile(path, *raster, true);
        return path;
    }

    // The defaults give a landscape A4 page of 1121 x 792 pixels with square cells 224 pixels
    // wide. Photographs are fitted to 218 of those, which leaves 3 pixels on either side; many
    // expected coordinates below build on these numbers.
    static DerivedLayout layoutFor(std::int32_t files, PageMode mode = PageMode::A4Landscape) {
        LayoutInput in;
        in.mode = mode;
        in.fileCount = files;
        return SpinEdit1Change(in).derived;
    }

    // Has to be declared before m_folder, which is bound to a path inside it: members are
    // initialised in the order of their declaration.
    testing_support::TempFolder m_temp;
    const fs::path& m_folder = m_temp.path();
};

TEST(ComposerRules, FitRoundsHalvesAwayFromZero) {
    // 375 x 218 / 500 is exactly 163.5 and must become 164 in both orientations, while 80 x 218 /
    // 100 = 174.4 becomes 174. Small pictures are enlarged to the edge as well. A side that would
    // round to nothing, 1 x 218 / 4000, is held at 1 so that a photograph never has an empty
    // rectangle.
    const struct {
        std::int32_t w, h, fw, fh;
    } cases[] = {{500, 375, 218, 164}, {375, 500, 164, 218}, {250, 250, 218, 218},
                 {100, 80, 218, 174},  {4000, 1, 218, 1},    {1, 4000, 1, 218}};
    for (const auto& c : cases) {
        EXPECT_EQ(fitToEdge(c.w, c.h, 218), (SizePair{c.fw, c.fh})) << c.w << "x" << c.h;
    }
    EXPECT_EQ(fitToEdge(10, 10, -3), (SizePair{1, 1}));  // a spacer wider than the cell
}

TEST(ComposerRules, ARunIsTitledByItsCaptionElseItsFolder) {
    const struct {
        bool addCaption;
        const char* caption;
        std::vector<std::string> files;
        const char* title;
    } cases[] = {
        {true, "Holiday", {"/photos/2023/a.jpg", "/other/b.jpg"}, "Holiday"},
        {false, "Holiday", {"/photos/2023/a.jpg", "/other/b.jpg"}, "2023"},  // caption off
        {true, "", {"/photos/2023/a.jpg"}, "2023"},                          // nothing to add
        {true, "", {}, "Contact sheets"},
        {false, "", {"/a.jpg"}, "Contact sheets"},  // the root has no name
        {false, "", {"a.jpg"}, "Contact sheets"},
        // Photographs from the subfolders of one folder: that folder, however deep they lie.
        {false,
         "",
         {"/c/DCIM/100CANON/a.jpg", "/c/DCIM/101CANON/b.jpg", "/c/DCIM/x/y/c.jpg"},
         "DCIM"},
        {false, "", {"/c/2019/a.jpg", "/c/2019/Party/b.jpg"}, "2019"},
        // A caption with fields: the run's own filled in, a page's left out.
        {true,
         "{folder}: {count} photographs, page {page} of {pages}",
         {"/p/Coast/a.jpg"},
         "Coast: 1 photographs"},
        {true, "{folder} · {page}/{pages}", {"/p/x/a.jpg"}, "x"},
        // The run's own title is what it would be titled by without the caption.
        {true, "{title}: index", {"/p/Roll 12/a.jpg", "/p/Roll 12/b.jpg"}, "Roll 12: index"},
        {true, "Page {page} of {pages}", {"/p/x/a.jpg"}, "x"},
        {true, "Team {A}", {"/p/x/a.jpg"}, "Team {A}"},  // no field: drawn as typed
        {true, "{page}/{pages}", {"/p/x/a.jpg"}, "x"},
        {true, "{nothing}", {"/p/x/a.jpg"}, "{nothing}"},
    };
    // Each case starts from fresh StripSettings, so a caption from one row cannot leak into the
    // next.
    for (const auto& c : cases) {
        StripSettings settings;
        settings.addCaption = c.addCaption;
        settings.caption = c.caption;
        EXPECT_EQ(runTitle(settings, c.files), c.title)
            << c.addCaption << " \"" << c.caption << "\" " << c.files.size();
    }
}

// An index print's header takes the camera and speed recorded in the run's first frame; the
// film's name gives the speed where the frame records none.
TEST(ComposerRules, TheRollsDetailsComeFromTheFirstFrameAndTheFilm) {
    StripSettings s;
    s.addCaption = true;
    s.caption = "{film} · {camera} · {iso}";
    // The digits in this name are what the speed falls back to: they give ISO 160 when the first
    // frame cannot be read, and must give way to the recorded ISO 400 when it can.
    s.film = "Portra 160";
    const std::string recorded = testing_support::dataPath("metadata/exposure.jpg").string();
    EXPECT_EQ(runTitle(s, {recorded, "/elsewhere/b.jpg"}), "Portra 160 · Canon EOS R5 · ISO 400");
    // Only the first frame counts.
    EXPECT_EQ(runTitle(s, {"/nowhere/a.jpg", recorded}), "Portra 160 · ISO 160");
    // With no film and no readable frame, the three fields are empty and their separators go with
    // them. Nothing is left of the caption, so the title falls back to the folder.
    s.film.clear();
    EXPECT_EQ(runTitle(s, {"/nowhere/a.jpg"}), "nowhere");
}

// The first cell starts at (0, 60) and is 224 pixels square. A 4000 x 3000 photograph is fitted to
// 218 x 164, so it lies at left (224 - 218) / 2 = 3 and top 60 + (224 - 164) / 2 = 90, and ends at
// 221 and 254. The portrait one swaps the two insets: left 30, top 63. The 100 x 80 one shows that
// small photographs are enlarged to fill the cell.
TEST_F(ComposerTest, LandscapeAndPortraitPhotographsInTheFirstCell) {
    const struct {
        std::int32_t w, h;
        const char* coords;
    } cases[] = {{4000, 3000, "3,90,221,254"},
                 {3000, 4000, "30,63,194,281"},
                 {1000, 1000, "3,63,221,281"},
                 {100, 80, "3,85,221,259"}};
    for (const auto& c : cases) {
        const std::vector<std::string> files{photo("p.jpg", c.w, c.h)};
        RunCounter counter;
        Recorder recorder;
        const auto page =
            ComposePage(layoutFor(1), PageLook{}, files, counter, "Created with QUORLEN", recorder);
        ASSERT_TRUE(page);
        ASSERT_EQ(page->mapAreas().size(), 1u);
        EXPECT_EQ(page->mapAreas()[0], std::string("<area shape=\"rect\" coords=\"") + c.coords +
                                           "\" href=\"p.jpg\" />");
        EXPECT_EQ(page->page->width(), 1121);
        EXPECT_EQ(page->page->height(), 792);
        EXPECT_EQ(counter.next(), 0);  // the list is done: back to the first file
        // The window's title numbers the file from 1 and carries its full path, unlike the area
        // line, which links the bare name.
        EXPECT_EQ(recorder.titles, std::vector<std::string>{"[1] " + files[0]});
        EXPECT_EQ(recorder.labels, std::vector<std::string>{"File: 1/1"});
        EXPECT_EQ(recorder.range, (std::pair{0, 1}));
        EXPECT_EQ(recorder.position, 0);
        EXPECT_EQ(recorder.events, 0);  // no pause after the last photograph
    }
}

TEST_F(ComposerTest, RunOfPagesNumbersThemAndWrapsAround) {
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        files.push_back(photo("p" + std::to_string(i) + ".jpg", 300, 200));
    }
    // The page is custom so that it holds a single row: 12 files at 5 to a page then need three
    // pages, of 5, 5 and 2 photographs, and the short last page gets tested too.
    LayoutInput in;
    in.columnsText = "5";
    in.customWidthMm = 297;
    in.customHeightMm = 80;  // one row of five
    in.mode = PageMode::Custom;
    in.fileCount = 12;
    const DerivedLayout layout = SpinEdit1Change(in).derived;
    ASSERT_EQ(layout.ImagesPerPage, 5);
    ASSERT_EQ(layout.PageCount, 3);

    PageLook look;
    look.pageNumber = true;
    RunCounter counter;
    Recorder recorder;
    // The fourth entry repeats the first. After the third page the counter is back at 0, so a
    // further call with the same counter composes page 1 again instead of failing.
    const struct {
        std::size_t placed;
        std::int32_t counterAfter;
        const char* number;
    } pages[] = {{5, 5, "1/3"}, {5, 10, "2/3"}, {2, 0, "3/3"}, {5, 5, "1/3"}};
    for (const auto& expected : pages) {
        const auto page = ComposePage(layout, look, files, counter, "", recorder);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->mapAreas().size(), expected.placed);
        EXPECT_EQ(counter.next(), expected.counterAfter);
        // The page number, drawn in the text font at (5, 5) on the background.
        auto reference = CreateBitmap24(80, 40, look.backColour);
        // The comparison below is pixel for pixel, so the reference needs the look's own font and
        // background, and a clear brush so that the text is drawn without a filled box behind it.
        reference->setFont(look.textFont);
        reference->setBrushClear();
        reference->textOut(5, 5, expected.number);
        // The window starts at the text's origin, which keeps the page's frame on its outer edge
        // out of the comparison, and stops at row 25, above the photographs.
        for (std::int32_t y = 5; y < 25; ++y) {
            for (std::int32_t x = 5; x < 40; ++x) {
                ASSERT_EQ(page->page->pixel(x, y), reference->pixel(x, y))
                    << expected.number << " at " << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(ComposerTest, NothingToComposeLeavesEverythingAlone) {
    RunCounter counter;
    Recorder recorder;
    // Even an empty run reports a progress range, {0, 0}, so the window does not keep the range of
    // an earlier run. No title is set because no file is reached.
    EXPECT_FALSE(ComposePage(layoutFor(0), PageLook{}, {}, counter, "", recorder));
    EXPECT_EQ(recorder.range, (std::pair{0, 0}));
    EXPECT_TRUE(recorder.titles.empty());

    // A layout that gives no page composes nothing either.
    DerivedLayout refused;
    // A readable file is passed so that the layout is the only possible reason for getting no
    // page. The counter must then stay where it was, at 0.
    const std::vector<std::string> files{photo("p.jpg", 50, 50)};
    EXPECT_FALSE(ComposePage(refused, PageLook{}, files, counter, "", recorder));
    EXPECT_EQ(counter.next(), 0);
}

TEST_F(ComposerTest, UnreadablePhotographLeavesItsCellEmptyAndMovesOn) {
    const std::string broken = (m_folder / "broken.jpg").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the composer opens it.
    std::ofstream(broken) << "not a JPEG";
    const std::vector<std::string> files{photo("a.jpg", 400, 300), broken,
                                         (m_folder / "missing.jpg").string(),
                                         photo("d.jpg", 400, 300)};
    RunCounter counter;
    Recorder recorder;
    PageLook look;
    look.backColour = Colour::fromRgb(10, 10, 10);
    const auto page = ComposePage(layoutFor(4), look, files, counter, "", recorder);
    ASSERT_TRUE(page);
    EXPECT_EQ(recorder.messages,
              (std::vector<std::string>{"File: [2] " + broken + " failed to load",
                                        "File: [3] " + files[2] + " failed to load"}));
    // Area lines exist for placed photographs only, so index 1 is the fourth file here, not the
    // second. Its left edge, 675, is 3 cells of 224 plus the 3-pixel inset: the two failures kept
    // their cells and later photographs did not move up.
    ASSERT_EQ(page->mapAreas().size(), 2u);
    EXPECT_NE(page->mapAreas()[1].find("href=\"d.jpg\""), std::string::npos);
    EXPECT_NE(page->mapAreas()[1].find("coords=\"675,"), std::string::npos);  // the fourth cell
    // The second cell shows the background only.
    EXPECT_EQ(page->page->pixel(224 + 112, 60 + 112), (Rgb{10, 10, 10}));
    // Failed files count as progress too, so the label still reaches the total.
    EXPECT_EQ(recorder.labels.back(), "File: 4/4");
}

// Damage is a third outcome between success and failure: the photograph is placed and listed,
// failedPhotos stays 0 and nothing goes to messages, while damagedPhotos and noteDamage record it.
TEST_F(ComposerTest, DamagedPhotographIsPlacedAsFarAsItGoesAndNamed) {
    const std::string whole = testing_support::readFile(photo("whole.jpg", 400, 300));
    // In JPEG data a byte FF produced by the compression is followed by a 00, so FF DA cannot
    // arise by chance inside the picture data and the last match is a real start-of-scan marker.
    const std::size_t scan = whole.rfind("\xFF\xDA");  // where the picture data starts
    // The short file keeps its headers and the first third of what follows the marker, so part of
    // the picture can be decoded. The corrupt one has two bytes halfway overwritten by an
    // end-of-image marker; its length is unchanged, so the two faults must be told apart by more
    // than the file's size.
    const struct {
        const char* what;
        std::string bytes;
        const char* damage;  // nullptr: intact
    } cases[] = {
        {"intact", whole, nullptr},
        {"cut short", whole.substr(0, scan + (whole.size() - scan) / 3), "the picture ends early"},
        {"a marker inside the picture data",
         std::string(whole).replace(scan + (whole.size() - scan) / 2, 2, "\xFF\xD9"),
         "its picture data is corrupt"},
    };
    for (const auto& c : cases) {
        const std::string file = (m_folder / "photo.jpg").string();
        // The same path is rewritten on each pass, so the page has to reflect the file's present
        // contents.
        testing_support::writeFile(file, c.bytes);
        RunCounter counter;
        Recorder recorder;
        const auto page = ComposePage(layoutFor(1), PageLook{}, {file}, counter, "", recorder);
        ASSERT_TRUE(page) << c.what;
        EXPECT_TRUE(recorder.messages.empty()) << c.what;
        EXPECT_EQ(page->failedPhotos, 0) << c.what;
        EXPECT_EQ(page->placed.size(), 1u) << c.what;
        EXPECT_EQ(page->damagedPhotos, c.damage ? 1 : 0) << c.what;
        EXPECT_EQ(recorder.damages, c.damage ? std::vector<std::string>{"File: [1] " + file +
                                                                        " is damaged: " + c.damage}
                                             : std::vector<std::string>{})
            << c.what;
    }
}

// Asked to stop after its first photograph, a page places no further one and gives nothing,
// whether it prepares its photographs itself or helpers prepare them ahead.
TEST_F(ComposerTest, AStoppedPageEndsBeforeItsNextPhotograph) {
    // Asks for the stop from inside the composer's own callback, at the moment the first
    // photograph is counted. That makes the stopping point exact, with no timing involved: a
    // second call would show as placed being 2.
    class StopAfterFirst final : public ComposeObserver {
    public:
        void setCounterLabel(const std::string&) override {
            ++placed;
            source.request_stop();
        }
        std::stop_source source;
        int placed = 0;
    };
    const std::vector<std::string> files{photo("a.jpg", 400, 300), photo("b.jpg", 400, 300),
                                         photo("c.jpg", 400, 300), photo("d.jpg", 400, 300)};
    // With 4 jobs the later photographs may already be prepared when the stop arrives; they must
    // still not be placed.
    for (const int jobs : {1, 4}) {
        RunCounter counter;
        StopAfterFirst observer;
        const auto page = ComposePage(layoutFor(4), PageLook{}, files, counter, "", observer,
                                      {.jobs = jobs, .stop = observer.source.get_token()});
        EXPECT_FALSE(page) << jobs;
        EXPECT_EQ(observer.placed, 1) << jobs;
        // The counter stands just past the one photograph that was placed. It is neither taken
        // back to the start of the page nor moved to its end, although no page is returned.
        EXPECT_EQ(counter.next(), 1) << jobs;
    }
}

TEST_F(ComposerTest, SerialLabelsSitAboveTheBottomOfEachPhotograph) {
    std::vector<std::string> files;
    for (int i = 0; i < 7; ++i) {
        files.push_back(photo("p" + std::to_string(i) + ".jpg", 400, 300));
    }
    const DerivedLayout layout = layoutFor(7);
    PageLook plain, serial;
    serial.label = PhotoLabel::Serial;
    RunCounter a, b;
    // Starting at 5 puts files 6 and 7 on the page. The second cell's label must then read 7, the
    // number within the run, and not 2, its place on the page. Both counters need the same start,
    // because the two pages are compared pixel by pixel.
    a.set(5);
    b.set(5);
    Recorder recorder;
    const auto without = ComposePage(layout, plain, files, a, "", recorder);
    const auto with = ComposePage(layout, serial, files, b, "", recorder);
    ASSERT_TRUE(without && with);
    // The seventh file is the second photograph of this page, fitted 218 x 164 at (227, 90).
    const SizePair text = MeasureText(" 7", serial.textFont);
    // The fitted photograph ends at row 90 + 164 = 254 and the label's band starts 17 rows above
    // that, at 237.
    const std::int32_t x0 = 227, y0 = 90 + 164 - 17;
    int changed = 0;
    // The loop covers the second cell only, columns 224 to 447 and rows 60 to 283, so the label of
    // the photograph beside it does not count as a change outside the band.
    for (std::int32_t y = 60; y < 284; ++y) {
        for (std::int32_t x = 224; x < 448; ++x) {
            if (without->page->pixel(x, y) != with->page->pixel(x, y)) {
                ++changed;
                EXPECT_GE(x, x0);
                EXPECT_LT(x, x0 + text.width + 1);
                EXPECT_GE(y, y0);
                EXPECT_LT(y, y0 + text.height);
            }
        }
    }
    // Without this the test would also pass if no label were drawn, since the checks above run
    // only where the pages differ.
    EXPECT_GT(changed, 5);
}

TEST_F(ComposerTest, WatermarkSitsTenPixelsFromTheRightAndThreeFromTheBottom) {
    const std::vector<std::string> files{photo("p.jpg", 100, 100)};
    RunCounter counter;
    Recorder recorder;
    PageLook look;
    // On a white page any other colour in the scanned corner is ink of the watermark. The scan
    // starts at column 800 and row 700, far from the one photograph in the first cell, and stops
    // short of the last row and column, where the page's frame lies.
    look.backColour = Colour::fromRgb(255, 255, 255);
    const auto page =
        ComposePage(layoutFor(1), look, files, counter, "Created with QUORLEN", recorder);
    ASSERT_TRUE(page);
    // A copy is resized, so the look passed to the composer keeps its text font; the expected
    // extent is measured at size 10, the size the watermark is drawn in.
    RasterFont font = look.textFont;
    font.setSize(10);
    const SizePair extent = MeasureText("Created with QUORLEN", font);
    const std::int32_t left = 1121 - extent.width - 10, top = 792 - extent.height - 3;
    // The limits start reversed, so the first inked pixel sets all four. If nothing is inked, minX
    // stays at 1121 and the last check below fails.
    std::int32_t minX = 1121, maxX = -1, minY = 792, maxY = -1;
    for (std::int32_t y = 700; y < 791; ++y) {
        for (std::int32_t x = 800; x < 1120; ++x) {
            if (page->page->pixel(x, y) != Rgb{255, 255, 255}) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    EXPECT_GE(minX, left);
    EXPECT_LE(maxX, 1121 - 10);
    EXPECT_GE(minY, top);
    EXPECT_LE(maxY, 792 - 3 - 1);
    EXPECT_LT(minX, left + 6);  // the text starts at its cell's left edge
}

// With a margin, nothing is drawn between the page's edges and the margin: not the photographs,
// the caption, the page number nor the watermark, which each move inside it.
TEST_F(ComposerTest, AMarginKeepsEverythingInsideIt) {
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i) {
        files.push_back(photo("p" + std::to_string(i) + ".jpg", 300, 200));
    }
    PageLook look;
    look.backColour = Colour::fromRgb(255, 255, 255);
    look.addCaption = true;
    look.caption = "Holiday";
    look.pageNumber = true;
    look.marginMm = 12;
    // The layout has to be derived from the look, because the look holds the margin and the
    // caption, both of which take room from the cells. A layout made for another look would place
    // the photographs without regard to them.
    LayoutInput in = look.layoutInput(static_cast<std::int32_t>(files.size()), {});
    const DerivedLayout layout = SpinEdit1Change(in).derived;
    ASSERT_TRUE(layout.usable);
    ASSERT_EQ(layout.MarginX, 45);  // 12 mm on a screen of 3.78 pixels a millimetre
    RunCounter counter;
    Recorder recorder;
    const auto page = ComposePage(layout, look, files, counter, "Created with QUORLEN", recorder);
    ASSERT_TRUE(page);
    const Raster& r = *page->page;
    ASSERT_EQ(r.width(), layout.PageWidthPx);
    // The ranges are half open: inked(1, 1, w - 1, my) looks at columns 1 to w - 2 and rows 1 to
    // my - 1, which leaves out the frame at column 0 and row 0.
    const auto inked = [&r](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        for (std::int32_t y = y0; y < y1; ++y) {
            for (std::int32_t x = x0; x < x1; ++x) {
                if (r.pixel(x, y) != Rgb{255, 255, 255}) {
                    return true;
                }
            }
        }
        return false;
    };
    const std::int32_t w = r.width(), h = r.height(), mx = layout.MarginX, my = layout.MarginY;
    // The page's one-pixel frame lies on its edge; inside it the margin is blank.
    EXPECT_FALSE(inked(1, 1, w - 1, my));
    EXPECT_FALSE(inked(1, h - my, w - 1, h - 1));
    EXPECT_FALSE(inked(1, 1, mx, h - 1));
    EXPECT_FALSE(inked(w - mx, 1, w - 1, h - 1));
    // Each text is drawn, inside the margin: the page number at its corner, the caption at the
    // top middle, the watermark at the bottom right.
    EXPECT_TRUE(inked(mx, my, mx + 40, my + 25));
    // These positive checks give the blank-margin checks their meaning: a page that left its texts
    // out would have empty margins too.
    EXPECT_TRUE(inked(w / 2 - 60, my, w / 2 + 60, my + 25));
    EXPECT_TRUE(inked(w - mx - 200, h - my - 20, w - mx, h - my));
    // An edge that touches the margin is allowed, since right and bottom lie one past the last
    // pixel of the photograph.
    for (const PlacedPhoto& p : page->placed) {
        EXPECT_TRUE(p.left >= mx && p.top >= my && p.right <= w - mx && p.bottom <= h - my)
            << p.left << "," << p.top << " " << p.right << "," << p.bottom;
    }
}

// Transparent parts of a photograph show the page behind them, whatever colour they hide.
TEST_F(ComposerTest, TransparentPartsOfAPhotographShowThePage) {
    // Each of these formats carries transparency and is read in its own way, so each has to be
    // laid over the page's colour.
    for (const char* name :
         {"transparent.avif", "transparent.heic", "transparent.webp", "transparent.jxl"}) {
        const std::vector<std::string> files{
            testing_support::dataPath(std::string("formats/") + name).string()};
        PageLook look;
        look.backColour = Colour::fromRgb(250, 240, 10);
        RunCounter counter;
        Recorder recorder;
        const auto page = ComposePage(layoutFor(1), look, files, counter, "", recorder);
        ASSERT_TRUE(page && page->placed.size() == 1u) << name;
        const PlacedPhoto& p = page->placed[0];
        const std::int32_t y = (p.top + p.bottom) / 2;
        // One sample lies an eighth of the width in from the left, in the opaque part, the other
        // as far in from the right, in the transparent part; both keep away from the boundary
        // between them. The opaque colour has a tolerance because formats may store it with loss,
        // but the background must match exactly: even a slight tint of the hidden colour would
        // fail.
        const Rgb opaque = page->page->pixel(p.left + (p.right - p.left) / 8, y);
        const Rgb clear = page->page->pixel(p.right - (p.right - p.left) / 8, y);
        EXPECT_NEAR(opaque.r, 200, 6) << name;
        EXPECT_NEAR(opaque.b, 40, 10) << name;
        EXPECT_EQ(clear, (Rgb{250, 240, 10})) << name;
    }
}

// A background that cannot be used costs a message at most, never the page. One counter serves for
// the repeated calls because a run of one file brings it back to 0 each time.
TEST_F(ComposerTest, BackgroundPictureAndItsFailures) {
    const std::vector<std::string> files{photo("p.jpg", 100, 100)};
    Recorder recorder;
    PageLook look;
    look.doTile = true;
    RunCounter counter;
    ASSERT_TRUE(ComposePage(layoutFor(1), look, files, counter, "", recorder));
    EXPECT_TRUE(recorder.messages.empty());  // an empty path is skipped quietly

    look.tileFile = (m_folder / "nowhere.png").string();
    ASSERT_TRUE(ComposePage(layoutFor(1), look, files, counter, "", recorder));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].rfind("Cannot open file", 0), 0u);  // names the file already

    // A file that is there but damaged: its name comes first, then the reader's text.
    look.tileFile = (m_folder / "damaged.png").string();
    std::ofstream(look.tileFile) << "damaged";
    // Cleared so that the count of 1 below belongs to the damaged file and not to the missing one
    // before it.
    recorder.messages.clear();
    ASSERT_TRUE(ComposePage(layoutFor(1), look, files, counter, "", recorder));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].rfind(look.tileFile + "\nCannot load image.", 0), 0u)
        << recorder.messages[0];

    // The tile is 30 x 20 with its darker band from row 6 to row 10. With tiles laid from the
    // page's corner, both sampled points fall on row 0 of a tile, since 700 is a multiple of 20,
    // and so show the plain red. The second point lies far from the photograph.
    look.tileFile = photo("tile.png", 30, 20, Colour::fromRgb(250, 0, 0));
    const auto page = ComposePage(layoutFor(1), look, files, counter, "", recorder);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->page->pixel(0, 0), (Rgb{250, 0, 0}));  // tiles cover the frame too
    EXPECT_EQ(page->page->pixel(1100, 700), (Rgb{250, 0, 0}));
}

// Composes the same look twice, with the resolution left at 0 for the screen and at 300 dots per
// inch, and compares measures taken from the two pages. Frames and texts are given in screen
// pixels and must grow with the page, or they would look a third of their size in print.
TEST_F(ComposerTest, APageForPrintScalesItsFramesAndTexts) {
    const std::vector<std::string> files{photo("a.jpg", 400, 300, Colour::fromRgb(40, 120, 200))};
    PageLook look;
    look.border = PhotoBorder::Plain;
    look.borderColour = Colour::fromRgb(250, 0, 0);
    look.label = PhotoLabel::Serial;
    std::map<std::int32_t, ComposedPage> pages;
    for (const std::int32_t resolution : {0, 300}) {
        LayoutInput in;
        in.fileCount = 1;
        in.resolution = resolution;
        RunCounter counter;
        Recorder recorder;
        auto page = ComposePage(SpinEdit1Change(in).derived, look, files, counter, "W", recorder);
        ASSERT_TRUE(page && page->placed.size() == 1u);
        pages[resolution] = std::move(*page);
    }
    // The plain border: 1 pixel on the screen, 1 x 300 / 96 rounded = 3 at 300 dots per inch.
    for (const auto& [resolution, width] : {std::pair{0, 1}, std::pair{300, 3}}) {
        const ComposedPage& page = pages[resolution];
        const PlacedPhoto& p = page.placed[0];
        const std::int32_t middle = (p.top + p.bottom) / 2;
        // Runs one column past the border on purpose: the columns before width must be red and
        // column width must not, so a border that is too thick fails as well as one that is too
        // thin.
        for (std::int32_t k = 0; k <= width; ++k) {
            EXPECT_EQ(page.page->pixel(p.left + k, middle) == (Rgb{250, 0, 0}), k < width)
                << resolution << " dpi, column " << k;
        }
    }
    // The serial label is drawn in a font 300 / 96 times as tall: its dark pixels reach that
    // much higher above the photograph's bottom.
    const auto labelRows = [](const ComposedPage& page) {
        const PlacedPhoto& p = page.placed[0];
        // Starts at the bottom, so a photograph without dark pixels gives a height of 0. The scan
        // begins 4 columns in, past the 3-pixel border of the printed page, and ends at a quarter
        // of the width. The photograph's own darker band, (20, 60, 100), fails the test for dark
        // because its green and blue exceed 30.
        std::int32_t top = p.bottom;
        for (std::int32_t y = p.top; y < p.bottom; ++y) {
            for (std::int32_t x = p.left + 4; x < p.left + (p.right - p.left) / 4; ++x) {
                const Rgb c = page.page->pixel(x, y);
                if (c.r < 30 && c.g < 30 && c.b < 30) {
                    top = std::min(top, y);
                }
            }
        }
        return p.bottom - top;
    };
    // 300 / 96 is 3.125. The tolerance is wide because both heights are whole numbers of rows, and
    // one row more or less on the small screen label shifts the ratio noticeably.
    const double ratio = static_cast<double>(labelRows(pages[300])) / labelRows(pages[0]);
    EXPECT_NEAR(ratio, 300.0 / 96, 0.6);
}

TEST_F(ComposerTest, WorkerThreadsGiveTheSamePage) {
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i) {
        // Sizes grow from 300 x 200 to 1076 x 528, so helpers need different times and can finish
        // out of order; the differing colours would reveal a photograph that landed in another's
        // cell.
        files.push_back(photo("p" + std::to_string(i) + ".jpg", 300 + 97 * i, 200 + 41 * i,
                              Colour::fromRgb(static_cast<std::uint8_t>(20 * i), 90, 160)));
    }
    // The missing file sits in the middle, so its message and its empty cell must come at the
    // right place among photographs prepared ahead.
    files.insert(files.begin() + 4, (m_folder / "missing.jpg").string());
    PageLook look;
    look.filter = 5;
    look.border = PhotoBorder::Raised;
    look.label = PhotoLabel::FileName;
    RunCounter one;
    Recorder a;
    const auto sequential = ComposePage(layoutFor(10), look, files, one, "W", a);
    ASSERT_TRUE(sequential);
    // More threads than processors, and a memory budget that lets one photograph ahead at a
    // time, change nothing either.
    for (const ComposeOptions& options : {ComposeOptions{.jobs = 3}, ComposeOptions{.jobs = 64},
                                          ComposeOptions{.jobs = 3, .aheadBytes = 1}}) {
        RunCounter two;
        Recorder b;
        const auto parallel = ComposePage(layoutFor(10), look, files, two, "W", b, options);
        ASSERT_TRUE(parallel);
        EXPECT_EQ(sequential->mapAreas(), parallel->mapAreas());
        EXPECT_EQ(a.messages, b.messages);
        for (std::int32_t y = 0; y < 792; ++y) {
            // A row holds 3 bytes for each of its 1121 pixels, and just those are compared; any
            // bytes a row may have beyond them are not part of the picture.
            ASSERT_EQ(0, std::memcmp(sequential->page->scanLine(y), parallel->page->scanLine(y),
                                     3 * 1121))
                << "row " << y << " with " << options.jobs << " jobs";
        }
    }
}

// Pages composed side by side, as the command line's jobs compose them (each page's thread
// holding a processor, the fonts loaded on another), share the helpers that prepare their
// photographs: a full page and a short one, with a photograph that fails on each, come out as
// they do composed one at a time on one thread.
TEST_F(ComposerTest, PagesComposedSideBySideGiveThePagesOfOneThread) {
    const DerivedLayout layout = layoutFor(12);
    const auto perPage = static_cast<std::size_t>(layout.ImagesPerPage);
    ASSERT_GT(perPage, 2u);
    std::vector<std::string> files;
    // Two files more than a page holds make a full page and one of two. The missing files below
    // are the second of the first page and the first of the second page, so the short page places
    // a single photograph.
    for (std::size_t i = 0; i < perPage + 2; ++i) {
        const auto n = static_cast<std::int32_t>(i);
        files.push_back(photo("q" + std::to_string(i) + ".jpg", 200 + 53 * n, 150 + 31 * (n % 5),
                              Colour::fromRgb(static_cast<std::uint8_t>(15 * i), 140, 70)));
    }
    files[1] = (m_folder / "missing-first.jpg").string();
    files[perPage] = (m_folder / "missing-short.jpg").string();
    PageLook look;
    look.label = PhotoLabel::FileName;
    look.border = PhotoBorder::Sunken;
    const int pages = runPageCount(layout, files.size());
    ASSERT_EQ(pages, 2);

    struct Page {
        std::optional<ComposedPage> composed;
        std::vector<std::string> messages;
    };
    // Runs on several threads at once below. Each call has its own Recorder, and what it captures
    // is only read, so the calls share no observer and messages cannot mix between pages.
    const auto compose = [&](int page, const ComposeOptions& options) {
        Recorder recorder;
        Page done{ComposeRunPage(layout, look, files, page, "W", recorder, options), {}};
        done.messages = recorder.messages;
        return done;
    };
    // The reference pages are made one after another with default options, before any thread
    // starts.
    std::vector<Page> alone;
    for (int page = 0; page < pages; ++page) {
        alone.push_back(compose(page, {}));
        ASSERT_TRUE(alone.back().composed);
    }
    // Two page threads and the font thread each hold a processor slot, three claims on a budget of
    // two, and the helpers need processors as well. Composing must still come to an end under that
    // shortage and give the same pages.
    setProcessorBudget(2);
    for (const ComposeOptions& options :
         {ComposeOptions{.jobs = 2}, ComposeOptions{.jobs = 2, .aheadBytes = 1},
          ComposeOptions{.jobs = 64}}) {
        // The launch policy matters: without it the work might be put off until get() and run on
        // the calling thread, and nothing would load alongside the pages.
        auto fonts = std::async(std::launch::async, [&] {
            const ProcessorSlot processor;
            loadPageFonts(layout, look);
        });
        std::vector<std::future<Page>> underWay;
        for (int page = 0; page < pages; ++page) {
            // The page number and the options are captured by value because the loop moves on
            // while the thread runs. The lambda compose is captured by reference and outlives the
            // futures, whose destructors wait for their threads even if an assertion returns
            // early.
            underWay.push_back(std::async(std::launch::async, [&compose, page, options] {
                const ProcessorSlot processor;
                return compose(page, options);
            }));
        }
        for (int page = 0; page < pages; ++page) {
            // get() also throws again here whatever the page's thread threw, so an exception fails
            // the test instead of being lost.
            const Page side = underWay[static_cast<std::size_t>(page)].get();
            const Page& one = alone[static_cast<std::size_t>(page)];
            ASSERT_TRUE(side.composed);
            EXPECT_EQ(side.messages, one.messages) << "page " << page;
            EXPECT_EQ(side.composed->mapAreas(), one.composed->mapAreas()) << "page " << page;
            const Raster& a = *one.composed->page;
            const Raster& b = *side.composed->page;
            ASSERT_EQ(a.width(), b.width());
            ASSERT_EQ(a.height(), b.height());
            for (std::int32_t y = 0; y < a.height(); ++y) {
                ASSERT_EQ(0, std::memcmp(a.scanLine(y), b.scanLine(y),
                                         3 * static_cast<std::size_t>(a.width())))
                    << "page " << page << ", row " << y << ", " << options.jobs << " jobs";
            }
        }
        fonts.get();
    }
    // The budget belongs to the process and not to this test, so it is set to 0 again for the
    // tests that follow.
    setProcessorBudget(0);
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

// A photograph that cannot be read costs one cell, but a page that cannot be made costs
// everything, so it is reported by an exception. It must not appear as messages about photographs
// that are in fact fine.
TEST_F(ComposerTest, APageTooLargeToMakeEndsWithAnErrorNotEmptyCells) {
    const std::vector<std::string> files{photo("p.jpg", 100, 100), photo("q.jpg", 100, 100)};
    Limits small;
    // The page needs 1121 x 792 = 887,832 pixels, a photograph 100 x 100 = 10,000, so the limit of
    // 500,000 falls between the two.
    small.maxPixels = 500000;  // photographs fit, a 1121 x 792 page does not
    const ScopedLimits scoped(small);
    RunCounter counter;
    Recorder recorder;
    EXPECT_THROW(ComposePage(layoutFor(2), PageLook{}, files, counter, "", recorder), Error);
    EXPECT_TRUE(recorder.messages.empty());
    // The failed page used up no photographs, so the same counter can be used again from the
    // start.
    EXPECT_EQ(counter.next(), 0);
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

TEST_F(ComposerTest, PhotographsStoredSidewaysArePlacedUpright) {
    const std::string upright = testing_support::dataPath("formats/fixture.jpg").string();
    const std::string sideways = testing_support::dataPath("formats/orientation-6.jpg").string();
    // Returns the area line of the single photograph, whose corners show the shape it was placed
    // in. An empty string stands for no page, and at(0) throws if the page placed nothing.
    auto compose = [this](const std::string& file, bool turn) {
        PageLook look;
        look.upright = turn;
        RunCounter counter;
        Recorder recorder;
        auto page = ComposePage(layoutFor(1), look, {file}, counter, "", recorder);
        return page ? page->mapAreas().at(0) : std::string();
    };
    // The area line names the file; its rectangle is what must match.
    auto rectangle = [](const std::string& line) { return line.substr(0, line.find(" href")); };
    EXPECT_EQ(rectangle(compose(sideways, true)), rectangle(compose(upright, true)));
    // Shows that the first check is worth something: unless turned, the sideways photograph takes
    // another rectangle, so the match above cannot come from two pictures that would be placed
    // alike anyway.
    EXPECT_NE(rectangle(compose(sideways, false)), rectangle(compose(upright, false)));
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

TEST_F(ComposerTest, DateLabelsSitWhereSerialLabelsDo) {
    const std::string dated = testing_support::dataPath("formats/date-a.jpg").string();
    const QLocale before;
    // The label follows the default locale, so it is fixed to British English to get the day
    // before the month and a 24-hour clock on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(dateLabel(*photographDateTaken(dated)), "01/05/2026 10:00");
    PageLook plain, date;
    date.label = PhotoLabel::DateTaken;
    RunCounter a, b;
    Recorder recorder;
    const auto without = ComposePage(layoutFor(1), plain, {dated}, a, "", recorder);
    const auto with = ComposePage(layoutFor(1), date, {dated}, b, "", recorder);
    // Restored before the assertion below, which leaves the test on failure and would otherwise
    // hand the British locale to later tests.
    QLocale::setDefault(before);
    ASSERT_TRUE(without && with);
    // The photograph is fitted 218 x 136 in the first cell; its label's band starts 17 pixels
    // above its bottom, as the serial label's does.
    int left = 0, top = 0, right = 0, bottom = 0;
    // Reads the rectangle back from the area line. Demanding 4 converted numbers makes sure that
    // none of the edges keeps its starting 0.
    ASSERT_EQ(
        std::sscanf(with->mapAreas().at(0).c_str(), "<area shape=\"rect\" coords=\"%d,%d,%d,%d\"",
                    &left, &top, &right, &bottom),
        4);
    const std::int32_t band = bottom - 17;
    int changed = 0;
    for (std::int32_t y = top; y < bottom; ++y) {
        for (std::int32_t x = left; x < right; ++x) {
            if (without->page->pixel(x, y) != with->page->pixel(x, y)) {
                ++changed;
                EXPECT_GE(y, band);
            }
        }
    }
    // A whole date and time inks far more than a two-character serial number, hence a higher floor
    // than in the serial test. It also rules out the case where no date is drawn and the loop
    // checks nothing.
    EXPECT_GT(changed, 20);
}

// A sidecar beside a photograph, as raw editors write one.
void writeSidecar(const std::string& photo, const std::string& attributes,
                  const std::string& title = "") {
    // The suffix is added to the full name, so rated.jpg gets rated.jpg.xmp. The attributes go
    // unescaped into the opening tag and must be written as xmp:Rating="3", using the prefixes
    // declared here; the title is not escaped either, so it must not hold markup characters. An
    // empty title leaves its element out entirely.
    std::ofstream(photo + ".xmp")
        << "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        << attributes << ">"
        << (title.empty() ? ""
                          : "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + title +
                                "</rdf:li></rdf:Alt></dc:title>")
        << "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The rows of the placed photograph where two pages differ, from its top.
std::vector<std::int32_t> changedRows(const ComposedPage& a, const ComposedPage& b) {
    // Both pages must have placed the photograph in the same rectangle, since the one from a is
    // used for both. The rows come out in rising order and without repeats, because the inner loop
    // stops at a row's first difference; callers rely on that to read the span from the first and
    // last entry.
    const PlacedPhoto& p = a.placed.at(0);
    std::vector<std::int32_t> rows;
    for (std::int32_t y = p.top; y < p.bottom; ++y) {
        for (std::int32_t x = p.left; x < p.right; ++x) {
            if (a.page->pixel(x, y) != b.page->pixel(x, y)) {
                rows.push_back(y - p.top);
                break;
            }
        }
    }
    return rows;
}

TEST_F(ComposerTest, TemplateLinesAndStarsStackUpFromTheDesignedLabel) {
    // Fitted 218 x 164: the designed label's band starts 17 pixels above the bottom, a line of
    // the 9-point text font is 12 pixels.
    const std::string rated = photo("rated.jpg", 400, 300);
    writeSidecar(rated, "xmp:Rating=\"3\"", "Harbour");
    const std::string unrated = photo("unrated.jpg", 400, 300);
    // Lines stack by the font's line spacing (14 pixels), each inked within its text height.
    constexpr std::int32_t kBand = 164 - 17;
    // Taken from the font instead of written as a number, so the expected rows follow the spacing
    // the labels themselves are stacked by.
    const std::int32_t kLine = TextFitter(PageLook{}.textFont).lineSpacing();
    ASSERT_GE(kLine, std::abs(PageLook{}.textFont.height));
    const auto compose = [&](const std::string& file, const PageLook& look) {
        RunCounter counter;
        Recorder recorder;
        auto page = ComposePage(layoutFor(1), look, {file}, counter, "", recorder);
        EXPECT_TRUE(page && page->placed.size() == 1);
        return std::move(*page);
    };
    // The pair of -1 stands for no rows at all; the cases below rule that out first.
    const auto span = [](const std::vector<std::int32_t>& rows) {
        return rows.empty() ? std::pair{-1, -1} : std::pair{rows.front(), rows.back()};
    };
    // With the band at row 147 and a spacing of 14, two lines must start between rows 133 and 136
    // and end before row 161. The rows for one line start at 147 instead. A field without a value,
    // such as {camera} in a photograph that records none, must give the one-line result and not a
    // gap. Stars take the band and push the label one line up, so they have the same span as two
    // lines.
    const struct {
        const char* name;
        const char* file;
        PhotoLabel label;
        const char* text;
        bool stars;
        std::int32_t firstBelow, lastBelow;  // the rows inked, from the band's top
    } cases[] = {
        {"one line sits where the designed label does", "rated", PhotoLabel::Template, "{stem}",
         false, 0, kLine},
        {"two lines go up from there", "rated", PhotoLabel::Template, "{title}\\n{stem}", false,
         -kLine, kLine},
        {"an empty line takes no room", "rated", PhotoLabel::Template, "{camera}\\n{stem}", false,
         0, kLine},
        {"stars go under the label", "rated", PhotoLabel::Serial, "", true, -kLine, kLine},
        {"no stars for an unrated photograph", "unrated", PhotoLabel::Serial, "", true, 0, kLine},
    };
    for (const auto& c : cases) {
        const std::string file = std::string(c.file) == "rated" ? rated : unrated;
        // The plain look has no label and no stars, so the rows that change between the two pages
        // are exactly those the marked look inks.
        PageLook plain, marked;
        marked.label = c.label;
        marked.labelTemplate = c.text;
        marked.showRating = c.stars;
        const auto rows = changedRows(compose(file, plain), compose(file, marked));
        ASSERT_FALSE(rows.empty()) << c.name;
        const auto [top, bottom] = span(rows);
        EXPECT_GE(top, kBand + c.firstBelow) << c.name;
        // A few rows of leeway are given because the tallest glyph need not reach the top of its
        // line. The bound still tells one line from two, which lie 14 rows apart.
        EXPECT_LT(top, kBand + c.firstBelow + 4) << c.name;
        EXPECT_LT(bottom, kBand + c.lastBelow) << c.name;
    }
}

TEST_F(ComposerTest, RejectedPhotographsFadeAndColourLabelsShowInTheCorner) {
    const Colour blue = Colour::fromRgb(40, 120, 200);
    const std::string rejected = photo("rejected.jpg", 400, 300, blue);
    // A rating of -1 marks a rejected photograph. It is a separate case from having no rating,
    // which draws no stars and does not fade.
    writeSidecar(rejected, "xmp:Rating=\"-1\"");
    const std::string labelled = photo("labelled.jpg", 400, 300, blue);
    writeSidecar(labelled, "xmp:Rating=\"5\" xmp:Label=\"Red\"");
    PageLook look;
    look.backColour = Colour::fromRgb(250, 250, 250);
    look.showRating = true;
    look.showColourLabel = true;
    RunCounter counter;
    Recorder recorder;
    const auto page = ComposePage(layoutFor(2), look, {rejected, labelled}, counter, "", recorder);
    ASSERT_TRUE(page && page->placed.size() == 2);
    // Halfway from the photograph's blue to the page's near-white, near its top left corner.
    const PlacedPhoto& faded = page->placed[0];
    // Row 10 lies above the photograph's darker band, which starts near row 54, so the colour
    // blended here is the plain blue: the halfway values are 145, 185 and 225.
    const Rgb mid = page->page->pixel(faded.left + 20, faded.top + 10);
    EXPECT_NEAR(mid.r, (40 + 250) / 2, 6);
    EXPECT_NEAR(mid.g, (120 + 250) / 2, 6);
    EXPECT_NEAR(mid.b, (200 + 250) / 2, 6);
    // A pick keeps its colours; its red label is a square 12 pixels wide (the text's height),
    // 4 pixels inside its top right corner, outlined.
    const PlacedPhoto& pick = page->placed[1];
    const Rgb own = page->page->pixel(pick.left + 20, pick.top + 40);
    EXPECT_NEAR(own.b, 200, 6);
    // The square covers columns right - 16 to right - 5. This samples its centre; the next check
    // takes its top right corner, where the outline lies, and the last one column right - 17, just
    // outside, which pins the width to 12.
    EXPECT_EQ(page->page->pixel(pick.right - 4 - 6, pick.top + 4 + 6), (Rgb{229, 57, 53}));
    EXPECT_EQ(page->page->pixel(pick.right - 4 - 1, pick.top + 4), (Rgb{48, 48, 48}));
    EXPECT_NE(page->page->pixel(pick.right - 4 - 13, pick.top + 4 + 6), (Rgb{229, 57, 53}));
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(ComposerTest, ACaptionWithFieldsIsFilledInAndCentredOnEachPage) {
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(photo("c" + std::to_string(i) + ".jpg", 200, 200));
    }
    PageLook look;
    look.addCaption = true;
    look.caption = "{count} photographs, page {page} of {pages}";
    LayoutInput in;
    in.fileCount = 3;
    in.caption = MeasureText(look.caption, look.captionFont);
    // Two columns put two photographs on the first page and one on the second.
    in.columnsText = "2";
    const DerivedLayout layout = SpinEdit1Change(in).derived;
    ASSERT_EQ(layout.PageCount, 2);
    PageLook typed = look;
    // On a page, {count} is the number of photographs on that page, 1 here, and not the 3 of the
    // run. A run's title counts the whole run instead.
    typed.caption = "1 photographs, page 2 of 2";
    RunCounter a, b;
    // Starting at the third file makes page 2 the one composed, so a field filled in for the first
    // page would show.
    a.set(2);
    b.set(2);
    Recorder recorder;
    const auto filled = ComposePage(layout, look, files, a, "", recorder);
    // The same caption typed out, measured as the layout measures a typed one.
    LayoutInput typedIn = in;
    // The layout for the filled page was measured with the braces still in the text, which is
    // longer than the result. Measuring the typed text for the reference shows that the filled
    // caption is centred by its final width and not by that of its pattern.
    typedIn.caption = MeasureText(typed.caption, typed.captionFont);
    const auto expected =
        ComposePage(SpinEdit1Change(typedIn).derived, typed, files, b, "", recorder);
    ASSERT_TRUE(filled && expected);
    // The rows at the top hold the caption; they are compared across the full width, so a shift to
    // either side would fail.
    for (std::int32_t y = 0; y < 30; ++y) {
        for (std::int32_t x = 0; x < filled->page->width(); ++x) {
            ASSERT_EQ(filled->page->pixel(x, y), expected->page->pixel(x, y)) << x << "," << y;
        }
    }
}

// Photographs decoded side by side share one memory budget, whatever their kind (a JPEG
// decoded at a reduced size, the turned WebP and JPEG XL photographs, a camera file, a HEIF
// tile): four copies prepared on four processors, with room for one decoding and a half, wait
// for one another, never hold more than the budget and give the page one thread gives; with
// room for less than one decoding each is refused with what it needs.
TEST_F(ComposerTest, PhotographsOfEveryKindShareTheMemoryBudget) {
    for (const char* source :
         {"formats/big_1001x751.jpg", "formats/orientation-6.webp", "formats/orientation-6.jxl",
          "formats/fixture.dng", "formats/fixture.heic"}) {
        const fs::path from = testing_support::dataPath(source);
        std::vector<std::string> files;
        for (int i = 0; i < 4; ++i) {
            const fs::path copy =
                m_folder / ("p" + std::to_string(i) + "-" + from.filename().string());
            fs::copy_file(from, copy, fs::copy_options::overwrite_existing);
            files.push_back(copy.string());
        }
        const auto compose = [&](int jobs) {
            RunCounter counter;
            Recorder recorder;
            return ComposePage(layoutFor(4), PageLook(), files, counter, "W", recorder,
                               {.jobs = jobs});
        };
        setProcessorBudget(0);
        // The peak must be reset before the single-threaded page, or an earlier and larger
        // decoding would be taken for this photograph's need and make the budgets below too
        // generous.
        resetDecodeMemoryPeak();
        const auto alone = compose(1);
        const std::int64_t one = decodeMemoryPeak();  // one photograph's decoding at its peak
        ASSERT_TRUE(alone);
        ASSERT_EQ(alone->failedPhotos, 0) << source;
        ASSERT_GT(one, 0) << source;
        setProcessorBudget(4);
        // If one decoding peaks at 1000 bytes, a budget of 1500 admits one at a time but never
        // two, so the helpers have to take turns, and 999 admits none. The expected number of
        // photographs placed goes with each budget.
        for (const auto& [budget, placed] : {std::pair{one * 3 / 2, 4}, std::pair{one - 1, 0}}) {
            Limits small;
            small.decodeMemoryBytes = budget;
            // Lives for one pass of the loop, so the small budget does not reach the
            // single-threaded page of the next format.
            const ScopedLimits scoped(small);
            resetDecodeMemoryPeak();
            const auto page = compose(4);
            ASSERT_TRUE(page);
            EXPECT_LE(decodeMemoryPeak(), budget) << source;
            EXPECT_EQ(static_cast<int>(page->placed.size()), placed) << source << ", " << budget;
            // Refusal is a failure of the photographs and not of the page: the page is returned
            // with four empty cells and one problem for each, so there are no photographs to
            // compare and the row check is skipped.
            if (placed == 0) {
                ASSERT_EQ(page->problems.size(), 4u) << source;
                EXPECT_NE(page->problems[0].reason.find("that decoding may hold at once"),
                          std::string::npos)
                    << page->problems[0].reason;
                continue;
            }
            for (std::int32_t y = 0; y < alone->page->height(); ++y) {
                ASSERT_EQ(0, std::memcmp(alone->page->scanLine(y), page->page->scanLine(y),
                                         3 * static_cast<std::size_t>(alone->page->width())))
                    << source << ", row " << y;
            }
        }
        // Whatever was reserved must have been given back, after refusals too; a remainder would
        // shrink the budget for later decodings.
        EXPECT_EQ(decodeMemoryInUse(), 0) << source;
    }
    setProcessorBudget(0);
}

// Justified pages: each photograph in its own ratio within a pixel, none overlapping, all
// inside the page, and the run's pages holding every photograph once, in order, as the
// arrangement paginates them, whether composed by page or stepped through by the counter.
TEST_F(ComposerTest, JustifiedPagesPlaceEachPhotographWholeAndPaginateTheRun) {
    const struct {
        std::int32_t w, h;
    } shapes[] = {{300, 200}, {200, 300}, {800, 100}, {400, 300}, {160, 240}};
    std::vector<std::string> files;
    // Keyed by full path, the form in which a placed photograph names its file, so the original
    // shape can be looked up whatever the order of placing.
    std::map<std::string, SizePair> sizes;
    for (int i = 0; i < 60; ++i) {
        const auto& shape = shapes[i % 5];
        files.push_back(photo("j" + std::to_string(i) + ".jpg", shape.w, shape.h));
        sizes[files.back()] = {shape.w, shape.h};
    }
    PageLook look;
    look.arrangement = PageArrangement::Justified;
    const DerivedLayout layout = layoutFor(static_cast<std::int32_t>(files.size()));
    const RunArrangement run = runArrangement(layout, look, files);
    // A single page would not test where the run is divided.
    ASSERT_GE(run.pageCount(files.size()), 2);

    std::vector<std::string> placedInOrder;
    RunCounter counter;
    for (int p = 0; p < run.pageCount(files.size()); ++p) {
        Recorder recorder;
        const auto page = ComposeRunPage(layout, look, files, p, "", recorder);
        ASSERT_TRUE(page) << "page " << p;
        EXPECT_EQ(page->placed.size(), run.countOn(p, files.size())) << "page " << p;
        for (std::size_t i = 0; i < page->placed.size(); ++i) {
            const PlacedPhoto& a = page->placed[i];
            const SizePair photo = sizes[a.path];
            const double r = static_cast<double>(photo.width) / photo.height;
            const double w = a.right - a.left, h = a.bottom - a.top;
            // Sides are whole pixels, so the ratio is checked as an overlap of two ranges of
            // height: h give or take 1, and the height that follows from w give or take 1. For a
            // 300 x 200 photograph placed 150 x 101 they are 100 to 102 and 99.3 to 100.7, which
            // overlap; at 150 x 104 the first starts at 103 and the check fails. The tiny addend
            // absorbs rounding in the division.
            EXPECT_LE(std::max(h - 1, (w - 1) / r), std::min(h + 1, (w + 1) / r) + 1e-9)
                << a.path << " placed " << w << "x" << h;
            EXPECT_GE(a.left, 0);
            EXPECT_GE(a.top, 0);
            EXPECT_LE(a.right, layout.PageWidthPx);
            EXPECT_LE(a.bottom, layout.PageHeightPx);
            for (std::size_t j = 0; j < i; ++j) {
                const PlacedPhoto& b = page->placed[j];
                // The comparisons are strict, so photographs may share an edge without counting as
                // overlapping.
                EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom &&
                             b.top < a.bottom)
                    << a.path << " over " << b.path;
            }
            placedInOrder.push_back(a.path);
        }
        // The window's counter reaches the same page and moves past it.
        Recorder stepped;
        // This counter is kept across the loop while ComposeRunPage is given the page's number, so
        // both ways of reaching a page must divide the run at the same photographs. After the last
        // page the counter must be back at 0.
        const auto next = ComposePage(layout, look, files, counter, "", stepped);
        ASSERT_TRUE(next);
        ASSERT_EQ(next->placed.size(), page->placed.size());
        EXPECT_EQ(next->placed.front().left, page->placed.front().left);
        EXPECT_EQ(counter.next(),
                  p + 1 < run.pageCount(files.size()) ? static_cast<int>(run.firstOn(p + 1)) : 0);
    }
    EXPECT_EQ(placedInOrder, files);
    Recorder recorder;
    // A page number one past the last gives no page; unlike the counter, it does not wrap around.
    EXPECT_FALSE(ComposeRunPage(layout, look, files, run.pageCount(files.size()), "", recorder));
}

// Filling a cell crops the photograph about its centre; fitting keeps it whole.
TEST_F(ComposerTest, FillCropsAboutTheCentre) {
    // Three upright bands, red, green and blue, of a photograph 4.5 times as wide as high: a
    // square or 4:3 part about its centre is all green.
    auto raster = CreateBitmap24(900, 200, Colour::fromRgb(220, 0, 0));
    raster->setBrushColour(Colour::fromRgb(0, 200, 0));
    // Filling a square cell takes the middle 200 columns, 350 to 550, and filling a 4:3 cell about
    // 267 of them, 317 to 583. Both lie inside the green band from 300 to 600.
    raster->fillRect({300, 0, 600, 200});
    raster->setBrushColour(Colour::fromRgb(0, 0, 220));
    raster->fillRect({600, 0, 900, 200});
    const std::string path = (m_folder / "bands.jpg").string();
    SaveGraphicToFile(path, *raster, true);
    const std::vector<std::string> files{path};
    const DerivedLayout layout = layoutFor(1);
    const std::int32_t edge = layout.CellSize - layout.SpacerPx;
    // Wide thresholds, because JPEG compression and resizing shift the colours a little; they
    // still separate the three bands clearly.
    const auto green = [](Rgb c) { return c.g > 150 && c.r < 60 && c.b < 60; };
    const struct {
        PageArrangement arrangement;
        PhotoFit fit;
        // A size of 0 means that the exact pixels are not fixed and the cell's ratio is checked
        // instead. In the fitted case the photograph keeps its shape: at an edge of 218 its height
        // is 218 x 200 / 900, rounded to 48.
        std::int32_t w, h;
        bool greenEdges;
    } cases[] = {
        {PageArrangement::Grid, PhotoFit::Fill, edge, edge, true},
        {PageArrangement::Grid, PhotoFit::Fit, edge, fitToEdge(900, 200, edge).height, false},
        {PageArrangement::Aspect, PhotoFit::Fill, 0, 0, true},
    };
    for (const auto& c : cases) {
        PageLook look;
        look.arrangement = c.arrangement;
        look.fit = c.fit;
        // Set in all three cases, but the grid cases still expect a square cell: the ratio must
        // have an effect in the Aspect arrangement only.
        look.cellRatio = CellRatio::FourThree;
        RunCounter counter;
        Recorder recorder;
        const auto page = ComposePage(layout, look, files, counter, "", recorder);
        ASSERT_TRUE(page);
        ASSERT_EQ(page->placed.size(), 1u);
        const PlacedPhoto& p = page->placed[0];
        const std::int32_t w = p.right - p.left, h = p.bottom - p.top;
        if (c.w > 0) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        } else {
            EXPECT_NEAR(static_cast<double>(w) / h, 4.0 / 3.0, 0.02);  // the cell's ratio
        }
        const std::int32_t y = (p.top + p.bottom) / 2;
        // Right is one past the last column, so left + 2 and right - 3 are both the third pixel in
        // from their side, a little away from blended edges. A fitted photograph shows red and
        // blue there; a cropped one shows green, which would fail if the crop were taken from one
        // end.
        EXPECT_EQ(green(page->page->pixel(p.left + 2, y)), c.greenEdges);
        EXPECT_EQ(green(page->page->pixel(p.right - 3, y)), c.greenEdges);
        EXPECT_TRUE(green(page->page->pixel((p.left + p.right) / 2, y)));
    }
}

}  // namespace
}  // namespace quorlen
