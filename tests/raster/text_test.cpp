/*
 * Checks text on a Raster from font choice to painted pixels: point sizes become pixel heights,
 * asked faces become installed ones, and MeasureText gives the cell that textOut must keep to.
 * TextFitter is held to the same measure, so its shortened text is measured again with
 * MeasureText.
 */
#include "raster/text.h"

#include <gtest/gtest.h>

#include <QFont>

#include "raster/raster.h"

namespace quorlen {
namespace {

TEST(Text, PointsAndPixelsAt96PixelsAnInch) {
    struct {
        std::int32_t points, height;
    } const cases[] = {{9, -12}, {10, -13}, {12, -16}, {8, -11}, {72, -96}};
    // Heights are negative and rounded from points * 96 / 72: 10 points give 13.33, so -13, and 8
    // give 10.67, so -11. size() must undo the rounding: 13 * 72 / 96 is 9.75, which comes back as
    // 10.
    for (const auto& c : cases) {
        RasterFont font;
        font.setSize(c.points);
        EXPECT_EQ(font.height, c.height) << c.points;
        EXPECT_EQ(font.size(), c.points) << c.points;
    }
}

// The designed faces are drawn with their metric twins on every machine; a face that is not
// installed is named with the one drawn instead.
TEST(Text, FacesAreDrawnAsInstalledOrByTheirTwin) {
    struct {
        const char* asked;
        DrawnFace drawn;
    } const cases[] = {
        {"DejaVu Sans", {"DejaVu Sans", false, false}},
        {"Liberation Serif", {"Liberation Serif", false, false}},
        {"Arial", {"Liberation Sans", true, false}},
        {"arial", {"Liberation Sans", true, false}},
        {"Lucida Sans Unicode", {"DejaVu Sans", true, false}},
        {"Lucida Sans", {"DejaVu Sans", true, false}},
        {"Courier New", {"Liberation Mono", true, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drawnFace(c.asked), c.drawn) << c.asked;
    }
    // Which face stands in depends on the machine, so only its being named and different from the
    // one asked is checked.
    const DrawnFace missing = drawnFace("Comic Sans");
    EXPECT_TRUE(missing.substituted);
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.face.empty());
    EXPECT_NE(missing.face, "Comic Sans");

    // Text is measured, so drawn, in the twin.
    RasterFont arial;
    RasterFont twin;
    twin.face = "Liberation Sans";
    EXPECT_EQ(toQFont(arial).family(), "Liberation Sans");
    EXPECT_EQ(MeasureText("Quorlen photo strip", arial), MeasureText("Quorlen photo strip", twin));
}

TEST(Text, LongerTextMeasuresNoNarrowerAndAsHigh) {
    RasterFont font;
    font.face = "Lucida Sans Unicode";
    font.setSize(10);
    const SizePair shorter = MeasureText("Quor", font);
    const SizePair longer = MeasureText("Quorlen photo strip", font);
    EXPECT_GT(shorter.width, 0);
    EXPECT_GE(longer.width, shorter.width);
    EXPECT_EQ(longer.height, shorter.height);
    // 13 is the pixel height that 10 points come to.
    EXPECT_GE(longer.height, 13);
    EXPECT_EQ(MeasureText("", font), (SizePair{0, 0}));
}

TEST(Text, GlyphsArePaintedInTheFontColourInsideTheMeasuredCell) {
    Raster r(120, 40);
    r.setBrushClear();
    r.font().colour = Colour::fromRgb(255, 0, 0);
    r.font().setSize(12);
    const SizePair cell = r.textExtent("HHH");
    r.textOut(10, 5, "HHH");
    int reddish = 0;
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 120; ++x) {
            const Rgb c = r.pixel(x, y);
            // With a clear brush the background stays white, so whatever differs from white was
            // painted by the glyphs.
            if (c == Rgb{255, 255, 255}) {
                continue;
            }
            EXPECT_GE(x, 10);
            // One column beyond the measured width is allowed for a glyph's edge; the other three
            // sides are strict.
            EXPECT_LT(x, 10 + cell.width + 1);
            EXPECT_GE(y, 5);
            EXPECT_LT(y, 5 + cell.height);
            // Red and white both have a red part of 255, so smoothed edges may vary only in green
            // and blue.
            EXPECT_EQ(c.r, 255) << "only red on white";
            reddish += c == Rgb{255, 0, 0};
        }
    }
    EXPECT_GT(reddish, 10);
}

TEST(Text, SolidBrushPaintsTheCellBackground) {
    Raster r(60, 30);
    r.setBrushColour(Colour::fromRgb(0, 0, 255));
    r.font().colour = Colour::fromRgb(255, 255, 0);
    const SizePair cell = r.textExtent("ii");
    r.textOut(2, 3, "ii");
    // Opposite corners of the cell are probed, where the narrow letters leave the brush colour
    // showing. The column at 2 + cell.width is the first outside and must still be white.
    EXPECT_EQ(r.pixel(2, 3), (Rgb{0, 0, 255}));
    EXPECT_EQ(r.pixel(2 + cell.width - 1, 3 + cell.height - 1), (Rgb{0, 0, 255}));
    EXPECT_EQ(r.pixel(2 + cell.width, 3), (Rgb{255, 255, 255}));
}

TEST(Text, FittedTextKeepsToItsWidthWithAnEllipsis) {
    RasterFont font;
    const TextFitter fitter(font);
    const std::string text = " 1/250 s · f/5.6 · ISO 400 · 35 mm (52 mm equiv.)";
    const std::int32_t whole = MeasureText(text, font).width;
    EXPECT_EQ(fitter.elided(text, whole), text);
    // whole - 1 is the smallest overflow, one pixel too wide, and must already bring the ellipsis.
    for (const std::int32_t width : {whole - 1, whole / 2, 30}) {
        const std::string cut = fitter.elided(text, width);
        EXPECT_TRUE(cut.ends_with("…")) << width << ": " << cut;
        EXPECT_LE(MeasureText(cut, font).width, width) << cut;
        // The ellipsis takes several bytes in UTF-8, so its string size is subtracted, not 1.
        // rfind from position 0 tests that what remains is the start of the text.
        EXPECT_EQ(text.rfind(cut.substr(0, cut.size() - std::string("…").size()), 0), 0u) << cut;
    }
    // At width 0 not even the ellipsis fits, so nothing is returned.
    EXPECT_EQ(fitter.elided("Zoë", 0), "");
}

}  // namespace
}  // namespace quorlen
