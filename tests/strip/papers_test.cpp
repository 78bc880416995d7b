/*
 * Checks that a paper name resolves to an exact size and that this size survives the
 * whole-millimetre fields on its way into the page layout. Some cases look names up directly,
 * others carry the found size into fields, points and pixels, and the last decide when the name
 * still speaks for the fields. Pixel checks fill a StripSettings, turn it into layout input and
 * read the derived page size back, so lookup and layout are tested as one path.
 */
#include "strip/papers.h"

#include <gtest/gtest.h>

#include "strip/layout.h"
#include "strip/stripsettings.h"

namespace quorlen {
namespace {

TEST(Papers, NamesGiveTheirSizesUprightOrTurned) {
    const struct {
        const char* name;
        // In tenths of a millimetre, so a4 at 210 by 297 mm is 2100 by 2970; nullopt means the
        // name must be refused.
        std::optional<PaperSize> size;
    } cases[] = {
        {"a4", PaperSize{2100, 2970}},
        {"a4-landscape", PaperSize{2970, 2100}},
        {"a4-portrait", PaperSize{2100, 2970}},
        {"letter", PaperSize{2159, 2794}},
        {"4x6in-landscape", PaperSize{1524, 1016}},
        {"a4landscape", std::nullopt},
        {"a6", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paperSize(c.name), c.size) << c.name;
    }
    for (const Paper& paper : paperSizes()) {
        EXPECT_EQ(paperSize(paper.name), paper.size) << paper.name;
    }
}

// Inch papers keep their exact size: in points for a PDF and in pixels at a print resolution,
// while the custom page's fields show it to the nearest millimetre.
TEST(Papers, InchPapersAreExactInPointsAndPixels) {
    const struct {
        const char* name;
        std::int32_t fieldWidth, fieldHeight;  // millimetres
        double widthPt, heightPt;
        std::int32_t dpi, widthPx, heightPx;
    } cases[] = {
        {"letter", 216, 279, 612, 792, 300, 2550, 3300},
        {"letter-landscape", 279, 216, 792, 612, 150, 1650, 1275},
        {"legal", 216, 356, 612, 1008, 300, 2550, 4200},
        {"4x6in", 102, 152, 288, 432, 300, 1200, 1800},
        {"5x7in-landscape", 178, 127, 504, 360, 600, 4200, 3000},
        {"a4", 210, 297, 595.2756, 841.8898, 300, 2480, 3508},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = paperSize(c.name);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->widthMm(), c.fieldWidth);
        EXPECT_EQ(size->heightMm(), c.fieldHeight);
        EXPECT_NEAR(size->widthPoints(), c.widthPt, 1e-4);
        EXPECT_NEAR(size->heightPoints(), c.heightPt, 1e-4);

        StripSettings settings;
        settings.mode = PageMode::Custom;
        // The fields carry the rounded size and the name restores the exact one: 216 mm at 300 dpi
        // would give 2551 pixels, whereas letter's 8.5 in gives 2550.
        settings.customWidthMm = c.fieldWidth;
        settings.customHeightMm = c.fieldHeight;
        settings.paper = c.name;
        settings.resolution = c.dpi;
        const LayoutResult page = SpinEdit1Change(settings.layoutInput(10, {}));
        EXPECT_EQ(page.derived.PageWidthPx, c.widthPx);
        EXPECT_EQ(page.derived.PageHeightPx, c.heightPx);
    }
}

TEST(Papers, ANamedPaperCountsOnlyWhileTheFieldsHoldItsSize) {
    EXPECT_EQ(namedPaperSize("letter", 216, 279), (PaperSize{2159, 2794}));
    EXPECT_EQ(namedPaperSize("letter-landscape", 279, 216), (PaperSize{2794, 2159}));
    // Typed over since, turned by hand, or no paper at all: the millimetres are the page.
    EXPECT_FALSE(namedPaperSize("letter", 217, 279));
    // Width and height are compared in order, so a swapped pair no longer matches the upright
    // name.
    EXPECT_FALSE(namedPaperSize("letter", 279, 216));
    EXPECT_FALSE(namedPaperSize("", 216, 279));
    EXPECT_FALSE(namedPaperSize("quarto", 216, 279));

    StripSettings typed;
    typed.mode = PageMode::Custom;
    typed.customWidthMm = 216;
    typed.customHeightMm = 279;
    typed.resolution = 300;
    const LayoutResult page = SpinEdit1Change(typed.layoutInput(10, {}));
    EXPECT_EQ(page.derived.PageWidthPx, 2551);  // 216 mm, not 8.5 in
    // 279 / 25.4 * 300 = 3295.3, rounded to 3295; with the paper set to letter it would be 3300.
    EXPECT_EQ(page.derived.PageHeightPx, 3295);
}

}  // namespace
}  // namespace quorlen
