/*
 * Checks the raster itself: the layout of its rows in memory, the refusal of bad rows and sizes,
 * and the drawing operations built on top. Expected pixels are computed from the coordinates or
 * read back as rows of greys. Drawing depends on state set beforehand, namely the brush colour,
 * the colour scheme and the transparent flag, so the tests set these before the call that uses
 * them.
 */
#include "raster/raster.h"

#include <gtest/gtest.h>

#include <set>

#include "raster/error.h"
#include "raster_fixtures.h"

namespace quorlen {
namespace {

using namespace testing_support;

const Rgb kWhite{255, 255, 255};
const Rgb kRed{255, 0, 0};
const Rgb kBlue{0, 0, 255};

// Three bytes a pixel, rounded up to a multiple of four: a width of 5 needs 15 bytes and takes 16,
// and 218 needs 654 and takes 656.
TEST(Raster, RowsArePaddedToFourBytes) {
    struct {
        std::int32_t width;
        std::int64_t stride;
    } const cases[] = {{0, 0}, {1, 4}, {3, 12}, {4, 12}, {5, 16}, {218, 656}, {1121, 3364}};
    for (const auto& c : cases) {
        Raster r(c.width, 2);
        EXPECT_EQ(r.stride(), c.stride) << c.width;
        if (c.width > 0) {
            // The positive difference also fixes the order of the rows, with the top one first in
            // memory.
            EXPECT_EQ(r.scanLine(1) - r.scanLine(0), c.stride);
        }
    }
}

TEST(Raster, NewPixelsAreWhiteAndStoredBlueGreenRed) {
    Raster r(2, 2);
    EXPECT_EQ(r.pixel(1, 1), kWhite);
    r.setPixel(1, 0, {10, 20, 30});
    // Three bytes on is the second pixel, the one just set as red 10, green 20, blue 30.
    const std::uint8_t* p = r.scanLine(0) + 3;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
}

TEST(Raster, RowAccessOutsideIsRefused) {
    Raster r(3, 2);
    // Both ends are tried: -1 just before the first row and 2 just after the last.
    for (std::int32_t y : {-1, 2, 1000}) {
        try {
            r.scanLine(y);
            FAIL() << y;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Scan line index out of range");
        }
    }
    // A raster made without a size has no rows, so even row 0 is refused.
    Raster empty;
    EXPECT_THROW(empty.scanLine(0), Error);
}

TEST(Raster, ImpossibleSizesAreRefusedBeforeAllocating) {
    Raster r(4, 4);
    r.setPixel(0, 0, kRed);
    // Besides the negative sides, 70000 is too long for one side, while 30000 is allowed as a side
    // but gives 900 million pixels.
    for (auto [w, h] : {std::pair{-1, 5}, {5, -1}, {70000, 1}, {30000, 30000}}) {
        EXPECT_THROW(r.setSize(w, h), Error) << w << "x" << h;
    }
    // A refused size must leave the old size and pixels intact, so the check has to come before
    // anything is released.
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.pixel(0, 0), kRed);
}

TEST(Raster, FillAndFrameFollowHalfOpenRectanglesClippedToTheRaster) {
    Raster r(6, 5);
    r.setBrushColour(Colour::fromRgb(255, 0, 0));
    r.fillRect({-3, 1, 2, 3});  // columns 0..1, rows 1..2
    r.setBrushColour(Colour::fromRgb(0, 0, 255));
    r.frameRect({3, 0, 6, 5});  // ring of columns 3..5, rows 0..4
    for (std::int32_t y = 0; y < 5; ++y) {
        for (std::int32_t x = 0; x < 6; ++x) {
            Rgb expected = kWhite;
            if (x < 2 && y >= 1 && y < 3) {
                expected = kRed;
            }
            // The right and bottom bounds, 6 and 5, lie outside, so the ring ends at column 5 and
            // row 4; its inside, column 4 of rows 1 to 3, stays white.
            if (x >= 3 && (x == 3 || x == 5 || y == 0 || y == 4)) {
                expected = kBlue;
            }
            EXPECT_EQ(r.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(Raster, BrushResolvesSystemColoursThroughItsScheme) {
    struct Scheme final : SystemColours {
        // Every index gives the same odd colour, unlike the classic menu bar, so a brush that
        // ignored the scheme would be noticed.
        Rgb colour(int) const override { return {1, 2, 3}; }
    } scheme;
    Raster r(2, 2);
    r.setSystemColours(scheme);
    r.setBrushColour(Colour::system(syscolour::MenuBar));
    r.fillRect({0, 0, 2, 2});
    EXPECT_EQ(r.pixel(1, 1), (Rgb{1, 2, 3}));
}

TEST(Raster, DrawingIsClippedAndLeavesTheTransparentColourOut) {
    auto tile = greyRaster({{10, 20, 30}, {40, 50, 60}});
    Raster target(4, 3);
    // Source column 0 falls at x = -1 and source row 1 at y = 3, both outside the target, leaving
    // 20 and 30 for columns 0 and 1.
    target.draw(-1, 2, *tile);  // only the top row's last two pixels land, on row 2
    EXPECT_EQ(greyRow(target, 2), (std::vector<int>{20, 30, 255, 255}));
    EXPECT_EQ(greyRow(target, 0), (std::vector<int>{255, 255, 255, 255}));

    // The bottom-left pixel (40) is the transparent colour, taken when drawing.
    auto keyed = greyRaster({{40, 7}, {40, 8}});
    keyed->setTransparent(true);
    Raster page(2, 2);
    page.draw(0, 0, *keyed);
    EXPECT_EQ(greyRow(page, 0), (std::vector<int>{255, 7}));
    EXPECT_EQ(greyRow(page, 1), (std::vector<int>{255, 8}));
    // The key must be read afresh at each draw: a remembered 40 would leave out the wrong pixel.
    // Now 40 is drawn and the 7 beside it is skipped.
    keyed->setPixel(0, 1, {7, 7, 7});  // now 7 is the transparent colour
    Raster page2(2, 2);
    page2.draw(0, 0, *keyed);
    EXPECT_EQ(greyRow(page2, 0), (std::vector<int>{40, 255}));

    Raster empty;
    // Drawing an empty raster changes nothing and does not throw.
    page.draw(0, 0, empty);
    EXPECT_EQ(greyRow(page, 0), (std::vector<int>{255, 7}));
}

TEST(Raster, StretchTakesNearestSamplesWithoutBlending) {
    auto two = greyRaster({{10, 200}});
    Raster wide(4, 1);
    wide.stretchDraw({0, 0, 4, 1}, *two);
    EXPECT_EQ(greyRow(wide), (std::vector<int>{10, 10, 200, 200}));

    auto source = noiseRaster(37, 23, 1);
    // The source has at most 851 colours, so a blend of neighbours would almost surely fall
    // outside this set.
    std::set<std::uint32_t> colours;
    for (std::int32_t y = 0; y < 23; ++y) {
        for (std::int32_t x = 0; x < 37; ++x) {
            const Rgb c = source->pixel(x, y);
            colours.insert(Colour::fromRgb(c).value());
        }
    }
    for (auto [w, h] : {std::pair{5, 3}, {100, 61}, {37, 23}, {1, 1}}) {
        Raster out(w, h);
        out.stretchDraw({0, 0, w, h}, *source);
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                ASSERT_TRUE(colours.count(Colour::fromRgb(out.pixel(x, y)).value()));
            }
        }
        // At the size of the source the stretch must be an exact copy, which also catches samples
        // taken from the wrong place; the set of colours alone would not.
        if (w == 37) {
            EXPECT_TRUE(samePixels(out, *source));
        }
    }
}

// The target starts larger and without flag or palette, so each value checked must have come from
// the source.
TEST(Raster, AssignTakesSizePixelsFlagAndPalette) {
    auto source = greyRaster({{1, 2, 3}});
    source->setTransparent(true);
    source->setPalette({{1, 2, 3}});
    Raster r(10, 10);
    r.assign(*source);
    EXPECT_EQ(r.width(), 3);
    EXPECT_EQ(r.height(), 1);
    EXPECT_TRUE(r.transparent());
    EXPECT_EQ(r.palette().size(), 1u);
    EXPECT_EQ(greyRow(r), (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace quorlen
