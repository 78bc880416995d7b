#include "strip/arrangement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorlen {
namespace {

// An A4 landscape page at the screen's pixels, as the layout calculation gives it.
Arrangement a4(PageArrangement kind, std::int32_t margin = 0, std::int32_t caption = 0) {
    Arrangement a;
    a.kind = kind;
    a.pageWidth = 1121;
    a.pageHeight = 792;
    a.marginX = a.marginY = margin;
    a.columns = 5;
    a.cell = (1121 - 2 * margin) / 5;
    a.rows = (792 - 2 * margin - caption) / a.cell;
    a.spacer = 6;
    a.captionHeight = caption;
    return a;
}

Box areaOf(const Arrangement& a) {
    return {a.marginX, a.marginY + a.captionHeight, a.pageWidth - a.marginX,
            a.pageHeight - a.marginY};
}

std::vector<SizePair> repeated(std::vector<SizePair> pattern, std::size_t count) {
    std::vector<SizePair> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        sizes.push_back(pattern[i % pattern.size()]);
    }
    return sizes;
}

// Within a pixel of the ratio: some rectangle of exactly w:h has each side within a pixel of
// the box's.
bool withinAPixelOfRatio(const Box& b, SizePair photo) {
    if (photo.width <= 0 || photo.height <= 0) {
        photo = {1, 1};
    }
    const double r = static_cast<double>(photo.width) / photo.height;
    const double low = std::max(b.height() - 1.0, (b.width() - 1.0) / r);
    const double high = std::min(b.height() + 1.0, (b.width() + 1.0) / r);
    return low <= high + 1e-9;
}

bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every page of the run: each photograph once, in order, whole in its ratio, inside the area,
// no two overlapping, every row but the run's last filled from margin to margin.
// Photographs too thin to fill a row at a pixel each leave it short: `edgeToEdge` false.
void expectJustifiedRun(const Arrangement& a, const std::vector<SizePair>& sizes,
                        bool edgeToEdge = true) {
    const Box area = areaOf(a);
    const std::vector<std::size_t> starts = pageStarts(a, sizes);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), 0u);
    for (std::size_t page = 0; page < starts.size(); ++page) {
        const std::size_t first = starts[page];
        const std::size_t end = page + 1 < starts.size() ? starts[page + 1] : sizes.size();
        ASSERT_LT(first, end) << "page " << page;
        const std::vector<Box> places = pagePlaces(a, sizes, first);
        ASSERT_EQ(places.size(), end - first) << "page " << page;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const Box& b = places[i];
            SCOPED_TRACE("photograph " + std::to_string(first + i));
            EXPECT_TRUE(withinAPixelOfRatio(b, sizes[first + i]))
                << b.width() << "x" << b.height() << " for " << sizes[first + i].width << "x"
                << sizes[first + i].height;
            EXPECT_GE(b.width(), 1);
            EXPECT_GE(b.height(), 1);
            EXPECT_GE(b.left, area.left);
            EXPECT_GE(b.top, area.top);
            EXPECT_LE(b.right, area.right);
            EXPECT_LE(b.bottom, area.bottom);
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(overlap(b, places[j])) << "and photograph " << first + j;
            }
        }
        // Rows: photographs of one top. Every row starts at the left margin; all but the run's
        // last end at the right one, the run's last keeps the row height and may end short.
        std::vector<std::vector<Box>> rows;
        for (const Box& b : places) {
            if (rows.empty() || rows.back().front().top != b.top) {
                rows.emplace_back();
            }
            rows.back().push_back(b);
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const bool lastOfRun = page + 1 == starts.size() && r + 1 == rows.size();
            EXPECT_EQ(rows[r].front().left, area.left) << "page " << page << " row " << r;
            for (const Box& b : rows[r]) {
                EXPECT_EQ(b.height(), rows[r].front().height());
            }
            if (!lastOfRun && edgeToEdge) {
                EXPECT_EQ(rows[r].back().right, area.right) << "page " << page << " row " << r;
            }
        }
    }
}

TEST(JustifiedPages, EveryPhotographWholeInsideTheMarginsAndRowsEdgeToEdge) {
    const struct {
        const char* name;
        std::vector<SizePair> sizes;
        std::int32_t margin, caption;
        bool edgeToEdge = true;
    } cases[] = {
        {"landscape 3:2", repeated({{6000, 4000}}, 40), 0, 0},
        {"16:10 with a margin and a caption", repeated({{2560, 1600}}, 30), 20, 30},
        {"portrait and landscape mixed", repeated({{4000, 3000}, {3000, 4000}, {2000, 3000}}, 50),
         0, 0},
        {"very wide panoramas among others",
         repeated({{8000, 1000}, {3000, 2000}, {20000, 1000}, {2000, 3000}}, 17), 10, 0},
        {"one photograph", {{3000, 2000}}, 0, 0},
        {"unknown sizes count as square", repeated({{0, 0}, {3000, 2000}}, 9), 0, 0},
        {"threads a pixel wide", repeated({{1, 1000}}, 3000), 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectJustifiedRun(a4(PageArrangement::Justified, c.margin, c.caption), c.sizes,
                           c.edgeToEdge);
    }
}

TEST(JustifiedPages, RowsShareThePageHeightAndTheLastRowKeepsTheRowHeight) {
    const Arrangement a = a4(PageArrangement::Justified);
    // Twelve 3:2 photographs: rows that fill the width, and together most of the height.
    const std::vector<SizePair> sizes = repeated({{3000, 2000}}, 40);
    const std::vector<Box> page = pagePlaces(a, sizes, 0);
    std::int32_t top = page.front().top, bottom = page.back().bottom;
    EXPECT_GE(bottom - top, 792 * 8 / 10) << "rows fill the page's height";

    // One photograph: at the row height a full page's rows have, from the left margin.
    const std::vector<Box> one = pagePlaces(a, std::vector<SizePair>{{3000, 2000}}, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].left, 0);
    EXPECT_LT(one[0].right, 1121);
    EXPECT_GE(one[0].height(), page.front().height());

    // A panorama wider than the row height allows fills its row alone.
    const std::vector<Box> wide = pagePlaces(a, std::vector<SizePair>{{20000, 1000}}, 0);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].left, 0);
    EXPECT_EQ(wide[0].right, 1121);
    EXPECT_EQ(wide[0].height(), 1121 / 20);

    EXPECT_TRUE(pagePlaces(a, sizes, sizes.size()).empty());

    // A page holds at least the grid's rows, so about as many photographs as the grid's page,
    // with a caption too: larger photographs are not bought with fewer on a page.
    for (const std::int32_t caption : {0, 40}) {
        const Arrangement c = a4(PageArrangement::Justified, 0, caption);
        const std::vector<Box> captioned = pagePlaces(c, repeated({{1600, 1000}}, 40), 0);
        std::set<std::int32_t> rows;
        for (const Box& b : captioned) {
            rows.insert(b.top);
        }
        EXPECT_GE(static_cast<std::int32_t>(rows.size()), c.rows) << "caption " << caption;
    }
}

TEST(JustifiedPages, PagesHoldWhatTheirRowsTake) {
    const Arrangement a = a4(PageArrangement::Justified);
    // Wide photographs take more a page than tall ones: pages differ in their counts.
    std::vector<SizePair> sizes = repeated({{3000, 2000}}, 30);
    const std::vector<SizePair> tall = repeated({{1000, 3000}}, 60);
    sizes.insert(sizes.end(), tall.begin(), tall.end());
    const std::vector<std::size_t> starts = pageStarts(a, sizes);
    ASSERT_GE(starts.size(), 2u);
    std::vector<std::size_t> counts;
    for (std::size_t p = 0; p < starts.size(); ++p) {
        counts.push_back((p + 1 < starts.size() ? starts[p + 1] : sizes.size()) - starts[p]);
    }
    EXPECT_NE(std::ranges::min(counts), std::ranges::max(counts));
    // Each page is what composing from its first photograph gives.
    for (std::size_t p = 0; p < starts.size(); ++p) {
        EXPECT_EQ(pagePlaces(a, sizes, starts[p]).size(), counts[p]) << "page " << p;
    }
    EXPECT_TRUE(pageStarts(a, {}).empty());
}

TEST(AspectPages, CellsOfOneRatioInTheColumnsAsSet) {
    const struct {
        SizePair shape;
        std::int32_t columns, margin, caption;
    } cases[] = {{{3, 2}, 5, 0, 0},
                 {{4, 3}, 4, 15, 20},
                 {{1, 1}, 5, 0, 0},
                 {{16, 10}, 3, 0, 0},
                 // Cells taller than the page shrink to it.
                 {{2, 3}, 1, 0, 0}};
    for (const auto& c : cases) {
        Arrangement a = a4(PageArrangement::Aspect, c.margin, c.caption);
        a.columns = c.columns;
        a.cell = (a.pageWidth - 2 * c.margin) / c.columns;
        a.cellShape = c.shape;
        SCOPED_TRACE(std::to_string(c.shape.width) + ":" + std::to_string(c.shape.height) + " " +
                     std::to_string(c.columns) + " columns");
        const std::int32_t perPage = photosPerPage(a);
        ASSERT_GT(perPage, 0);
        EXPECT_EQ(perPage % c.columns, 0);
        const std::vector<SizePair> sizes(static_cast<std::size_t>(perPage) + 3);
        const std::vector<Box> cells = pagePlaces(a, sizes, 0);
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(perPage));
        const Box area = areaOf(a);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_TRUE(withinAPixelOfRatio(cells[i], c.shape)) << i;
            EXPECT_GE(cells[i].left, area.left);
            EXPECT_GE(cells[i].top, area.top);
            EXPECT_LE(cells[i].right, area.right);
            EXPECT_LE(cells[i].bottom, area.bottom);
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(overlap(cells[i], cells[j])) << i << " and " << j;
            }
        }
        if (c.columns > 1) {
            EXPECT_EQ(cells[1].top, cells[0].top);  // in rows
        }
        // The next page holds the rest, as many as a page holds at most.
        const auto held = static_cast<std::size_t>(perPage);
        EXPECT_EQ(pagePlaces(a, sizes, held).size(), std::min<std::size_t>(3, held));
        std::vector<std::size_t> starts;
        for (std::size_t first = 0; first < sizes.size(); first += held) {
            starts.push_back(first);
        }
        EXPECT_EQ(pageStarts(a, sizes), starts);
    }
}

TEST(CellRatios, TheRunsMostCommonRatio) {
    const struct {
        std::vector<SizePair> sizes;
        SizePair common;
    } cases[] = {
        {{{6000, 4000}, {4000, 3000}, {3000, 2000}}, {3, 2}},
        {{{2000, 3000}, {2000, 3000}, {3000, 2000}}, {2, 3}},   // portraits in the majority
        {{{1280, 801}, {2560, 1600}, {4000, 3000}}, {16, 10}},  // near ratios count as one
        {{{1000, 333}, {0, 0}, {1000, 333}}, {1000, 333}},      // unknown sizes do not count
        {{{4000, 3000}, {3000, 2000}}, {4, 3}},                 // a tie goes to the earlier
        {{}, {1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commonRatio(c.sizes), c.common) << c.sizes.size();
    }
    EXPECT_EQ(cellShapeOf(CellRatio::Auto, {16, 10}), (SizePair{16, 10}));
    EXPECT_EQ(cellShapeOf(CellRatio::ThreeTwo, {16, 10}), (SizePair{3, 2}));
    EXPECT_EQ(cellShapeOf(CellRatio::Auto, {0, 0}), (SizePair{1, 1}));
}

// The named ratios keep their meaning; any other whole-number ratio is taken in lowest terms
// within its bounds, and nothing else is.
TEST(CellRatios, TextsTakeWholeRatiosWithinBounds) {
    const struct {
        const char* text;
        std::optional<CellRatio> ratio;
    } cases[] = {
        {"auto", CellRatio::Auto},
        {"AUTO", CellRatio::Auto},
        {"3:2", CellRatio::ThreeTwo},
        {"4:3", CellRatio::FourThree},
        {"1:1", CellRatio::Square},
        {"65:24", CellRatio{65, 24}},
        {"6:4", CellRatio::ThreeTwo},  // lowest terms
        {"100:10", CellRatio{10, 1}},  // the longest and the largest side
        {"1:10", CellRatio{1, 10}},
        {"101:100", std::nullopt},  // a side past the largest
        {"11:1", std::nullopt},     // longer than ten to one
        {"1:11", std::nullopt},
        {"0:1", std::nullopt},
        {"3:0", std::nullopt},
        {"-3:2", std::nullopt},
        {"+3:2", std::nullopt},
        {"3.5:2", std::nullopt},
        {" 3:2", std::nullopt},
        {"3:2:1", std::nullopt},
        {"3", std::nullopt},
        {":", std::nullopt},
        {"", std::nullopt},
        {"0003:2", std::nullopt},  // more digits than any side needs
        {"99999999999:1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readCellRatio(c.text), c.ratio) << c.text;
    }
    EXPECT_EQ(cellRatioText(CellRatio{65, 24}), "65:24");
    EXPECT_EQ(cellRatioText(CellRatio::Auto), "auto");
    EXPECT_EQ(cellShapeOf(CellRatio{65, 24}, {3, 2}), (SizePair{65, 24}));
}

TEST(PhotoFitting, WholeInsideOrCroppedAboutTheCentre) {
    const struct {
        std::int32_t w, h, boxW, boxH;
        SizePair inside;
        Box crop;
    } cases[] = {
        {400, 200, 100, 100, {100, 50}, {100, 0, 300, 200}},
        {200, 400, 150, 100, {50, 100}, {0, 133, 200, 266}},
        {300, 200, 150, 100, {150, 100}, {0, 0, 300, 200}},  // the box's own ratio
        {5000, 1, 100, 80, {100, 1}, {2499, 0, 2500, 1}},    // never below a pixel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitInside(c.w, c.h, c.boxW, c.boxH), c.inside) << c.w << "x" << c.h;
        const Box crop = centreCrop(c.w, c.h, c.boxW, c.boxH);
        EXPECT_EQ(crop, c.crop) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace quorlen
