/*
 * Feeds page settings to SpinEdit1Change and checks the layout it works out: page size in pixels,
 * cell size, rows, pages, the texts shown beside them and any messages. The small builders make an
 * input and then adjust a copy, so they can be nested inside a table row. One table holds layouts
 * that succeed, another holds input that is refused with a single message and a result full of
 * zeros. Single tests cover printing, margins, the fall back to two columns and the size limits.
 */
#include "strip/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/limits.h"

namespace quorlen {
namespace {

// The example screen: 1920 x 1080 pixels over 508 x 286 millimetres.
LayoutInput input(PageMode mode, const char* columns, std::int32_t files) {
    LayoutInput in;
    in.mode = mode;
    in.columnsText = columns;
    in.fileCount = files;
    return in;
}

struct LayoutCase {
    const char* name;
    LayoutInput in;
    // The rows, images on a page and number of pages are compared with S3, S4 and S5 in that
    // order.
    std::int32_t pageWidth, pageHeight, cell, rows, perPage, pages;
    const char* columnsAfter;
    const char* panel2;
    const char* panel3;
    std::vector<std::string> messages;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes the input by value, so the caller's copy stays as it was. The height is what matters for
// the rows; the width is a fixed 80.
LayoutInput withCaption(LayoutInput in, std::int32_t height) {
    in.caption = {80, height};
    return in;
}
LayoutInput custom(LayoutInput in, std::int32_t w, std::int32_t h) {
    in.customWidthMm = w;
    in.customHeightMm = h;
    return in;
}
// In Single mode the cell size is typed and the page follows from it, the reverse of the fixed
// pages.
LayoutInput single(const char* columns, const char* cell, std::int32_t files, bool singleRow) {
    LayoutInput in = input(PageMode::Single, columns, files);
    in.cellText = cell;
    in.singleRow = singleRow;
    return in;
}

const std::string kCannotFit(kCannotFitMessage);

class LayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, GivesFieldsPanelsAndMessages) {
    const LayoutCase& c = GetParam();
    const LayoutResult r = SpinEdit1Change(c.in);
    EXPECT_EQ(r.derived.PageWidthPx, c.pageWidth);
    EXPECT_EQ(r.derived.PageHeightPx, c.pageHeight);
    EXPECT_EQ(r.derived.CellSize, c.cell);
    EXPECT_EQ(r.S3, c.rows);
    EXPECT_EQ(r.S4, c.perPage);
    EXPECT_EQ(r.S5, c.pages);
    EXPECT_EQ(r.columnsText, c.columnsAfter);
    EXPECT_EQ(r.panel2, c.panel2);
    EXPECT_EQ(r.panel3, c.panel3);
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_TRUE(r.derived.usable);
    // The derived fields are copies of what the fields hold at the end.
    EXPECT_EQ(r.derived.ColumnCount, std::stoi(r.columnsText));
    EXPECT_EQ(r.derived.CellSize, std::stoi(r.cellText));
    EXPECT_EQ(r.derived.RowsPerPage, r.S3);
    EXPECT_EQ(r.derived.ImagesPerPage, r.S4);
    EXPECT_EQ(r.derived.PageCount, r.S5);
    EXPECT_EQ(r.derived.SpacerPx, c.in.spacer);
}

// A4 landscape: 297 mm x 1920 / 508 is 1122.5, cut to 1122, minus 1 is 1121. Five columns give
// cells of 1121 / 5 = 224, and 792 / 224 leaves 3 rows, so 15 images a page and 3 pages for 40
// files. The panel shows 5 x 224 = 1120 by 3 x 792 = 2376. A Single page is 20 pixels higher than
// its cells: 12 files in 5 columns make 3 x 200 + 20 = 620, and an empty list still counts as one
// page.
INSTANTIATE_TEST_SUITE_P(
    Examples, LayoutTable,
    testing::Values(LayoutCase{"A4LandscapeDefaults",
                               input(PageMode::A4Landscape, "5", 40),
                               1121,
                               792,
                               224,
                               3,
                               15,
                               3,
                               "5",
                               " Size: 1120pix x 2376pix",
                               " Size: 297mm x 210mm",
                               {}},
                    LayoutCase{"A4Portrait",
                               input(PageMode::A4Portrait, "5", 40),
                               792,
                               1120,
                               158,
                               7,
                               35,
                               2,
                               "5",
                               " Size: 790pix x 2240pix",
                               " Size: 210mm x 297mm",
                               {}},
                    LayoutCase{"A4PortraitCaption17High",
                               withCaption(input(PageMode::A4Portrait, "5", 40), 17),
                               792,
                               1120,
                               158,
                               6,
                               30,
                               2,
                               "5",
                               " Size: 790pix x 2240pix",
                               " Size: 210mm x 297mm",
                               {}},
                    LayoutCase{"OneColumnFallsBackToTwo",
                               input(PageMode::A4Landscape, "1", 40),
                               1121,
                               792,
                               560,
                               1,
                               2,
                               20,
                               "2",
                               " Size: 1120pix x 15840pix",
                               " Size: 297mm x 210mm",
                               {kCannotFit}},
                    LayoutCase{"Custom210x148",
                               custom(input(PageMode::Custom, "5", 40), 210, 148),
                               792,
                               557,
                               158,
                               3,
                               15,
                               3,
                               "5",
                               " Size: 790pix x 1671pix",
                               " Size: 210mm x 148mm",
                               {}},
                    LayoutCase{"SingleSeveralRows",
                               single("5", "200", 12, false),
                               1000,
                               620,
                               200,
                               3,
                               15,
                               1,
                               "5",
                               " Size: 1000pix  x 600pix",
                               " Size: 265mm x 159mm",
                               {}},
                    LayoutCase{"SingleRow",
                               single("5", "200", 12, true),
                               1000,
                               220,
                               200,
                               1,
                               5,
                               3,
                               "5",
                               " Size: 1000pix  x 200pix",
                               " Size: 265mm x 53mm",
                               {}},
                    LayoutCase{"SingleEmptyList",
                               withCaption(single("5", "200", 0, false), 15),
                               1000,
                               35,
                               200,
                               0,
                               0,
                               1,
                               "5",
                               " Size: 1000pix  x 0pix",
                               " Size: 265mm x 0mm",
                               {}},
                    LayoutCase{"FixedPageNoFiles",
                               input(PageMode::A4Landscape, "5", 0),
                               1121,
                               792,
                               224,
                               3,
                               15,
                               0,
                               "5",
                               " Size: 1120pix x 0pix",
                               " Size: 297mm x 210mm",
                               {}}),
    [](const testing::TestParamInfo<LayoutCase>& p) { return std::string(p.param.name); });

// For print the page is rounded to the nearest pixel: 297 mm at 300 dots per inch is 3507.9, so
// 3508. The screen's way of cutting down and taking off 1 is not used here.
TEST(Layout, APageForPrintTakesItsMillimetresAndSpacesAtItsResolution) {
    const struct {
        const char* name;
        LayoutInput in;
        std::int32_t resolution, width, height, cell, spacer;
    } cases[] = {
        // A4 at 300 dots per inch is 3508 x 2480; five columns of 701; the spacer of 6 screen
        // pixels is 6 x 300 / 96 = 18.75, so 19.
        {"A4 landscape", input(PageMode::A4Landscape, "5", 10), 300, 3508, 2480, 701, 19},
        {"A4 portrait", input(PageMode::A4Portrait, "4", 10), 150, 1240, 1754, 310, 9},
        {"custom 100 x 150 mm", custom(input(PageMode::Custom, "2", 4), 100, 150), 600, 2362, 3543,
         1181, 38},
        // Single pages: the typed cell of 100 screen pixels is 312.5, so 313, at 300.
        {"single", single("2", "100", 4, false), 300, 626, 2 * 313 + 63, 313, 19},
    };
    // Copied on purpose: the resolution is written into the input before the run.
    for (auto c : cases) {
        c.in.resolution = c.resolution;
        const LayoutResult r = SpinEdit1Change(c.in);
        EXPECT_EQ(r.derived.PageWidthPx, c.width) << c.name;
        EXPECT_EQ(r.derived.PageHeightPx, c.height) << c.name;
        EXPECT_EQ(r.derived.CellSize, c.cell) << c.name;
        EXPECT_EQ(r.derived.SpacerPx, c.spacer) << c.name;
        EXPECT_EQ(r.derived.Resolution, c.in.resolution) << c.name;
    }
    // The screen's pixels stay as they were.
    const LayoutResult screen = SpinEdit1Change(input(PageMode::A4Landscape, "5", 10));
    EXPECT_EQ(screen.derived.SpacerPx, 6);
    // A resolution of 0 stands for the screen.
    EXPECT_EQ(screen.derived.Resolution, 0);
}

// A margin keeps the paper's size and fits the cells (and the caption above them) inside it.
TEST(Layout, AMarginKeepsThePaperAndFitsTheCellsInsideIt) {
    const struct {
        const char* name;
        LayoutInput in;
        std::int32_t margin, resolution, marginPx, width, height, cell, rows;
    } cases[] = {
        // 10 mm at 300 dots per inch is 118 pixels: 3508 - 236 = 3272 across five columns.
        {"A4 at 300", input(PageMode::A4Landscape, "5", 10), 10, 300, 118, 3508, 2480, 654, 3},
        {"no margin", input(PageMode::A4Landscape, "5", 10), 0, 300, 0, 3508, 2480, 701, 3},
        // On the screen (3.78 pixels a millimetre) 5 mm is 19 pixels.
        {"screen", input(PageMode::A4Portrait, "4", 10), 5, 0, 19, 792, 1120, 188, 5},
        {"custom", custom(input(PageMode::Custom, "2", 4), 100, 150), 20, 600, 472, 2362, 3543, 709,
         3},
    };
    // A copy again, since margin, resolution and caption are filled in for each case. At 300 dots
    // per inch the height left is 2480 - 2 x 118 - 40 = 2204, which holds 3 rows of 654. On the
    // screen it is 1120 - 2 x 19 - 40 = 1042, enough for 5 rows of 188.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.in.marginMm = c.margin;
        c.in.resolution = c.resolution;
        c.in.caption = {200, 40};
        const LayoutResult r = SpinEdit1Change(c.in);
        ASSERT_TRUE(r.derived.usable);
        EXPECT_EQ(r.derived.MarginX, c.marginPx);
        EXPECT_EQ(r.derived.MarginY, c.marginPx);
        EXPECT_EQ(r.derived.PageWidthPx, c.width);
        EXPECT_EQ(r.derived.PageHeightPx, c.height);
        EXPECT_EQ(r.derived.CellSize, c.cell);
        EXPECT_EQ(r.derived.RowsPerPage, c.rows);
        // The cells, centred on the page, stay inside the margin with the caption above them.
        const std::int32_t across = r.derived.ColumnCount * r.derived.CellSize;
        const std::int32_t down = r.derived.RowsPerPage * r.derived.CellSize;
        EXPECT_LE(across, c.width - 2 * c.marginPx);
        EXPECT_LE(down + 40, c.height - 2 * c.marginPx);
    }
    // A Single page is as large as its cells: it has no paper for a margin to keep clear of.
    LayoutInput one = single("2", "100", 4, false);
    // The margin is set but ignored, so the width has to equal that of the same input without one.
    one.marginMm = 10;
    EXPECT_EQ(SpinEdit1Change(one).derived.MarginX, 0);
    EXPECT_EQ(SpinEdit1Change(one).derived.PageWidthPx,
              SpinEdit1Change(single("2", "100", 4, false)).derived.PageWidthPx);
}

// On a fixed page the cell follows from the columns, so the typed 500 gives way to 1121 / 5 = 224.
TEST(Layout, FixedPageReplacesATypedCellSize) {
    LayoutInput in = input(PageMode::A4Landscape, "5", 40);
    in.cellText = "500";
    EXPECT_EQ(SpinEdit1Change(in).cellText, "224");
}

TEST(Layout, SingleModeKeepsTheUsersCellAndCaptionAddsToTheHeight) {
    const LayoutResult r = SpinEdit1Change(withCaption(single("4", "150", 8, false), 17));
    EXPECT_EQ(r.cellText, "150");
    // Eight files in four columns make two rows, with the fixed 20 pixels and the caption's 17 on
    // top.
    EXPECT_EQ(r.derived.PageHeightPx, 150 * 2 + 20 + 17);
    EXPECT_EQ(r.derived.CaptionWidth, 80);
    EXPECT_EQ(r.derived.CaptionHeight, 17);
}

// withStartingCell fills in a cell only for a Single page whose cell is 0, taking the A4 landscape
// width of 1121 over the columns: 1121 / 3 = 373. It has to run before SpinEdit1Change, which
// refuses a Single page with a cell of 0.
TEST(Layout, SingleWithoutACellStartsFromTheCellOfTheLandscapePage) {
    const struct {
        LayoutInput in;
        const char* cell;
    } cases[] = {
        {single("5", "0", 8, false), "224"},  // the window's field at start
        {single("3", "0", 8, false), "373"},
        {single("3", "150", 8, false), "150"},       // a cell of its own stays
        {input(PageMode::A4Portrait, "5", 8), "0"},  // other pages are left alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withStartingCell(c.in).cellText, c.cell) << c.in.columnsText;
    }
    const LayoutResult r = SpinEdit1Change(withStartingCell(single("5", "0", 8, false)));
    EXPECT_TRUE(r.derived.usable);
    // The width is exactly five cells, 1120, not the 1121 the cell was derived from.
    EXPECT_EQ(r.derived.PageWidthPx, 5 * 224);
}

TEST(Layout, FallbackMessageIsShownOnceWhateverTheCellFieldShowed) {
    // Whether or not the cell field already showed the one-column size, the nested runs end with
    // two columns, and only the first failed fit is reported.
    for (const char* cellShown : {"224", "1121", ""}) {
        LayoutInput in = input(PageMode::A4Landscape, "1", 40);
        in.cellText = cellShown;
        const LayoutResult r = SpinEdit1Change(in);
        EXPECT_EQ(r.messages, std::vector<std::string>{kCannotFit}) << cellShown;
        EXPECT_EQ(r.columnsText, "2");
        EXPECT_EQ(r.cellText, "560");
        EXPECT_EQ(r.S3, 1);
    }
}

TEST(Layout, FallbackRowsDependOnWhetherTheCellWriteRecalculated) {
    // A4 portrait, one column, a caption 400 high: the one-column cell 792 leaves no row. When
    // the cell field showed another size, writing 792 recalculates at once; that nested run falls
    // back to two columns, and the outer run then fits (1120 - 400) / 396 = 1 row. When the
    // field already showed 792, the outer run falls back itself and counts 1120 / 396 = 2 rows,
    // without the caption.
    struct {
        const char* cellShown;
        std::int32_t rows;
    } const cases[] = {{"158", 1}, {"792", 2}};
    for (const auto& c : cases) {
        LayoutInput in = withCaption(input(PageMode::A4Portrait, "1", 10), 400);
        in.cellText = c.cellShown;
        const LayoutResult r = SpinEdit1Change(in);
        EXPECT_EQ(r.messages, std::vector<std::string>{kCannotFit}) << c.cellShown;
        EXPECT_EQ(r.columnsText, "2");
        EXPECT_EQ(r.cellText, "396");
        EXPECT_EQ(r.S3, c.rows) << c.cellShown;
        // The images on a page follow the row count of the run that finished last, times the two
        // columns.
        EXPECT_EQ(r.S4, 2 * c.rows) << c.cellShown;
    }
}

// The message is only the beginning of the expected text, since the one about page size goes on
// with numbers that differ from case to case.
struct RefusalCase {
    const char* name;
    LayoutInput in;
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class LayoutRefusals : public testing::TestWithParam<RefusalCase> {};

// A refusal has to clear the counts and the page size as well as the usable flag, so that no
// half-finished layout is left to read.
TEST_P(LayoutRefusals, ShowOneMessageAndLeaveNothingToCompose) {
    const RefusalCase& c = GetParam();
    const LayoutResult r = SpinEdit1Change(c.in);
    ASSERT_EQ(r.messages.size(), 1u);
    // A search that may start only at position 0, so it tests for a prefix.
    EXPECT_EQ(r.messages[0].rfind(c.message, 0), 0u) << r.messages[0];
    EXPECT_FALSE(r.derived.usable);
    EXPECT_EQ(r.S3, 0);
    EXPECT_EQ(r.S4, 0);
    EXPECT_EQ(r.S5, 0);
    EXPECT_EQ(r.derived.ImagesPerPage, 0);
    EXPECT_EQ(r.derived.PageWidthPx, 0);
    EXPECT_EQ(r.derived.PageHeightPx, 0);
}

// The flat page is 20 mm, or 74 pixels, high: neither one column (1121) nor two (560) leaves a
// row, and only the final message appears, not the one about falling back. A caption of 5000 makes
// the remaining height negative, which must not turn into a row count. With 2000 columns on 1121
// pixels the cell would be 0. In Single mode 100000 files in 5 columns are 20000 rows of 200
// pixels, and the product of the two largest 32-bit numbers needs 64-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(
    BadInput, LayoutRefusals,
    testing::Values(
        RefusalCase{"EmptyColumns", input(PageMode::A4Landscape, "", 10),
                    std::string(kColumnsMessage)},
        RefusalCase{"NegativeColumnsSingle", single("-3", "100", 10, false),
                    std::string(kColumnsMessage)},
        RefusalCase{"ZeroCellSingle", single("5", "0", 10, false), std::string(kCellMessage)},
        RefusalCase{"NegativeCellSingle", single("5", "-20", 10, true), std::string(kCellMessage)},
        RefusalCase{"ZeroCustomWidth", custom(input(PageMode::Custom, "5", 10), 0, 148),
                    std::string(kCustomSizeMessage)},
        RefusalCase{"NegativeCustomHeight", custom(input(PageMode::Custom, "5", 10), 210, -5),
                    std::string(kCustomSizeMessage)},
        RefusalCase{"TooManyColumns", input(PageMode::A4Landscape, "2000", 10),
                    std::string(kTooManyColumnsMessage)},
        RefusalCase{"FlatPageEvenTwoColumnsFail", custom(input(PageMode::Custom, "1", 10), 297, 20),
                    std::string(kNoRowMessage)},
        RefusalCase{"FlatPageAlreadyTwoColumns", custom(input(PageMode::Custom, "2", 10), 297, 20),
                    std::string(kNoRowMessage)},
        RefusalCase{"CaptionTallerThanPage",
                    withCaption(custom(input(PageMode::Custom, "5", 10), 297, 20), 5000),
                    std::string(kNoRowMessage)},
        RefusalCase{"MarginLeavesNoRoom",
                    [] {
                        // A margin of 20 mm at top and bottom uses up the whole 40 mm of height.
                        LayoutInput in = custom(input(PageMode::Custom, "5", 10), 100, 40);
                        in.marginMm = 20;
                        return in;
                    }(),
                    std::string(kMarginMessage)},
        RefusalCase{"HugeCustomPage", custom(input(PageMode::Custom, "5", 10), 100000, 100000),
                    "The page would be"},
        RefusalCase{"SingleTooManyRows", single("5", "200", 100000, false), "The page would be"},
        RefusalCase{"SingleOverflowingWidth", single("2147483647", "2147483647", 1, true),
                    "The page would be"},
        RefusalCase{"SinglePixelCountOverLimit", single("1", "20000", 3, true),
                    "The page would be"}),
    [](const testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

// The same input is accepted first and refused once the small limits are in place, so the limits
// alone make the difference. It breaks both: 1121 is over 1000, and 1121 x 792 = 887832 is over
// 500000.
TEST(Layout, PageLimitsComeFromTheLimitsTableAndTheMessageNamesThem) {
    const LayoutInput a4 = input(PageMode::A4Landscape, "5", 40);
    EXPECT_TRUE(SpinEdit1Change(a4).derived.usable);
    Limits small;
    small.maxPageSide = 1000;
    small.maxPagePixels = 500000;
    // Needs a name: an unnamed object would be destroyed at the end of this statement, before the
    // run it is meant for.
    const ScopedLimits scoped(small);
    const LayoutResult r = SpinEdit1Change(a4);
    EXPECT_FALSE(r.derived.usable);
    EXPECT_EQ(r.messages, (std::vector<std::string>{
                              "The page would be 1121 x 792 pixels, larger than the 1000 pixels a "
                              "side and 500000 pixels in all that a page may have"}));
}

TEST(Layout, ScreenWithoutPhysicalSizeIsTakenAs96PixelsAnInch) {
    LayoutInput in = input(PageMode::A4Landscape, "5", 40);
    // The last two numbers are the screen's millimetres, which the pixels are otherwise divided
    // by; at 0 that division has no useful result.
    in.screen = {1024, 768, 0.0, 0.0};
    const LayoutResult r = SpinEdit1Change(in);
    // 297 mm at 96 dpi is 1122.5 pixels: floor 1122, minus 1.
    EXPECT_EQ(r.derived.PageWidthPx, 1121);
    // 210 mm at 96 pixels an inch is 793.7, cut to 793, minus 1.
    EXPECT_EQ(r.derived.PageHeightPx, 792);
    EXPECT_TRUE(r.derived.usable);
}

}  // namespace
}  // namespace quorlen
