/*
 * Checks the helpers that create, fill, frame, bevel, turn, tile and convert rasters, by comparing
 * the pixels they leave with values worked out by hand. Small grey rasters from the fixtures give
 * each pixel a recognisable value, while seeded noise rasters check larger sizes, where a
 * misplaced pixel would show. Two small Picture classes stand in for real files: one throws when
 * drawn, the other paints a single pixel, so that tiling and conversion can be followed through
 * drawOnto. Each test builds its own rasters and shares only the constant colours, so the tests
 * can run in any order.
 */
#include "raster/BitmapStuff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "raster_fixtures.h"

namespace quorlen {
namespace {

using namespace testing_support;

// The helpers take a Colour while pixel() returns an Rgb, so both colours are kept in both forms;
// change a pair together or the comparisons fail.
const Colour kTop = Colour::fromRgb(255, 0, 0);
const Colour kBottom = Colour::fromRgb(0, 0, 255);
const Rgb kTopRgb{255, 0, 0};
const Rgb kBottomRgb{0, 0, 255};
const Rgb kWhite{255, 255, 255};

// kNoFill leaves the white of a new raster in place, while an ordinary colour reaches every pixel.
TEST(BitmapStuff, CreateFillsUnlessTheColourIsAllOnes) {
    auto white = CreateBitmap24(3, 2, kNoFill);
    EXPECT_EQ(BitmapRect(*white), (Rect{0, 0, 3, 2}));
    // greyRow gives -1 for a pixel whose channels differ, so three values of 255 prove white and
    // not merely a full red channel.
    EXPECT_EQ(greyRow(*white, 1), (std::vector<int>{255, 255, 255}));
    auto teal = CreateBitmapOfSize({3, 2}, Colour::fromRgb(0, 128, 128));
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(teal->pixel(x, y), (Rgb{0, 128, 128}));
        }
    }
}

// A raster with either side zero is valid: nothing may throw, and an empty target counts as
// successfully tiled, whereas an empty tile does not (see TileReportsFailureOnlyThroughItsResult).
TEST(BitmapStuff, EmptyRastersTakeEveryOperationQuietly) {
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}}) {
        auto r = CreateBitmap24(w, h, kTop);
        EXPECT_TRUE(r->empty());
        FillBitmap(*r, kTop);
        FrameBitmap(*r, kTop);
        Frame3DBitmap(*r, kTop, kBottom);
        auto tile = greyRaster({{1}});
        EXPECT_TRUE(TileGraphic(r.get(), tile.get()));
        auto turned = RotateClockwise(*r);
        // The sides are swapped even with no pixels to move: 0 x 5 turns into 5 x 0.
        EXPECT_EQ(turned->width(), h);
        EXPECT_EQ(turned->height(), w);
    }
}

TEST(BitmapStuff, FrameColoursTheOuterRing) {
    auto one = CreateBitmap24(1, 1, kNoFill);
    FrameBitmap(*one, kTop);
    EXPECT_EQ(one->pixel(0, 0), kTopRgb);

    auto r = CreateBitmap24(4, 3, kNoFill);
    FrameBitmap(*r, kTop);
    int ring = 0;
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            ring += r->pixel(x, y) == kTopRgb;
        }
    }
    // A 4 x 3 raster has 12 pixels, of which only (1, 1) and (2, 1) lie inside the ring, leaving
    // 10.
    EXPECT_EQ(ring, 10);
    EXPECT_EQ(r->pixel(1, 1), kWhite);
    EXPECT_EQ(r->pixel(2, 1), kWhite);
}

// A frame wider than the raster can hold stops at the centre: nine rings asked of a 9 x 9 raster
// give five, the fifth being the single pixel (4, 4).
TEST(BitmapStuff, WiderFramesForPrintHaveAsManyRingsAsTheSidesHold) {
    // Which pixels along the middle row a frame of each width colours, on a 9 x 9 raster.
    const struct {
        int width;
        int colouredFromTheLeft;
    } cases[] = {{1, 1}, {3, 3}, {4, 4}, {9, 5}};
    for (const auto& c : cases) {
        auto r = CreateBitmap24(9, 9, kNoFill);
        FrameBitmap(*r, kTop, c.width);
        for (std::int32_t x = 0; x < 9; ++x) {
            // The distance to the nearer side is the ring a pixel belongs to. Row 4 is used
            // because it lies 4 from top and bottom, so those edges never make the ring number
            // smaller. For width 3, x = 2 is coloured and x = 3 is not.
            const bool inRing = std::min(x, 8 - x) < c.colouredFromTheLeft;
            EXPECT_EQ(r->pixel(x, 4) == kTopRgb, inRing) << c.width << " at " << x;
        }
        // The bevel: its rings lit from the top left, as many as asked and the sides hold.
        auto b = CreateBitmap24(9, 9, kNoFill);
        Frame3DBitmap(*b, kTop, kBottom, c.width);
        for (std::int32_t x = 0; x < 9; ++x) {
            const bool inRing = std::min(x, 8 - x) < c.colouredFromTheLeft;
            // On the middle row the left half of each ring is lit and the right half is shaded.
            // The centre, x = 4, is reached only by the fifth ring and takes the bottom colour.
            const Rgb expected = !inRing ? kWhite : x < 4 ? kTopRgb : kBottomRgb;
            EXPECT_EQ(b->pixel(x, 4), expected) << c.width << " at " << x;
        }
    }
}

// Without a width the bevel has two rings. In each, the top-right and bottom-left corners belong
// to the bottom colour, so on 5 x 5 the lit part of the outer top row ends at x = 3, and (3, 1)
// and (1, 3) are already shaded.
TEST(BitmapStuff, BevelHasTwoRingsLitFromTheTopLeft) {
    auto r = CreateBitmap24(5, 5, kNoFill);
    Frame3DBitmap(*r, kTop, kBottom);
    struct {
        std::int32_t x, y;
        Rgb colour;
    } const expected[] = {
        {0, 0, kTopRgb},    {1, 1, kTopRgb},    {0, 3, kTopRgb},    {3, 0, kTopRgb},
        {4, 0, kBottomRgb}, {0, 4, kBottomRgb}, {4, 4, kBottomRgb}, {3, 1, kBottomRgb},
        {1, 3, kBottomRgb}, {3, 3, kBottomRgb}, {2, 2, kWhite},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(r->pixel(e.x, e.y), e.colour) << e.x << "," << e.y;
    }
    auto small = CreateBitmap24(3, 3, kNoFill);
    Frame3DBitmap(*small, kTop, kBottom);
    // Here the second ring is one pixel, both its top-left and its bottom-right corner; the bottom
    // colour wins.
    EXPECT_EQ(small->pixel(1, 1), kBottomRgb);

    // Sides below 3 pixels get the outer ring only.
    auto thin = CreateBitmap24(2, 4, kNoFill);
    Frame3DBitmap(*thin, kTop, kBottom);
    EXPECT_EQ(thin->pixel(0, 1), kTopRgb);
    EXPECT_EQ(thin->pixel(1, 1), kBottomRgb);
}

// Fixes the direction of each turn. Clockwise, the pixel at (x, y) goes to (height - 1 - y, x), so
// 21 at (2, 1) lands at (0, 2). Anticlockwise it goes to (y, width - 1 - x), so 20 at (2, 0) lands
// at (0, 0).
TEST(BitmapStuff, QuarterTurns) {
    // Source pixels named by their position: value 10 * x + y.
    auto source = greyRaster({{0, 10, 20}, {1, 11, 21}});
    auto cw = RotateClockwise(*source);
    ASSERT_EQ(cw->width(), 2);
    ASSERT_EQ(cw->height(), 3);
    EXPECT_EQ(greyRow(*cw, 0), (std::vector<int>{1, 0}));
    EXPECT_EQ(greyRow(*cw, 2), (std::vector<int>{21, 20}));
    auto acw = RotateAnticlockwise(*source);
    EXPECT_EQ(greyRow(*acw, 0), (std::vector<int>{20, 21}));
    EXPECT_EQ(greyRow(*acw, 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(greyRow(*source, 0), (std::vector<int>{0, 10, 20}));  // source untouched

    // The transparent flag must travel with the pixels.
    source->setTransparent(true);
    EXPECT_TRUE(RotateClockwise(*source)->transparent());
}

TEST(BitmapStuff, FourQuarterTurnsGiveBackTheSource) {
    // Sizes around the block size of the turning loops.
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {64, 64}, {65, 130}, {200, 7}}) {
        // The seed is made from the size, so each size has its own noise and a failure repeats on
        // the next run.
        auto source = noiseRaster(w, h, static_cast<unsigned>(w * 1000 + h));
        auto r = RotateClockwise(*source);
        for (int i = 0; i < 3; ++i) {
            r = RotateClockwise(*r);
        }
        EXPECT_TRUE(samePixels(*r, *source)) << w << "x" << h;
        // Four turns the same way would also restore the source if both functions turned in the
        // wrong direction; this pair shows that they are opposites, and QuarterTurns shows which
        // is which.
        EXPECT_TRUE(samePixels(*RotateAnticlockwise(*RotateClockwise(*source)), *source));
    }
}

TEST(BitmapStuff, TileCoversTheTargetFromTheTopLeft) {
    auto tile = noiseRaster(100, 40, 7);
    // The first target cuts the last tile in both directions, as 250 is two and a half tiles wide
    // and 100 two and a half high; the second holds exactly 2 x 2 tiles. In the first, pixel (249,
    // 99) must equal (49, 19) of the tile.
    for (auto [w, h] : {std::pair{250, 100}, {200, 80}}) {
        auto target = CreateBitmap24(w, h, kNoFill);
        ASSERT_TRUE(TileGraphic(target.get(), tile.get()));
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                ASSERT_EQ(target->pixel(x, y), tile->pixel(x % 100, y % 40)) << x << "," << y;
            }
        }
    }
}

// A picture that reports a size but fails when drawn, like a damaged file read lazily.
class FailingPicture final : public Picture {
public:
    // The size is not zero, so a refusal cannot be put down to an empty picture.
    std::int32_t width() const override { return 10; }
    std::int32_t height() const override { return 10; }
    void drawOnto(Raster&, std::int32_t, std::int32_t) const override {
        throw std::runtime_error("broken");
    }
};

// TileGraphic answers false for a missing target, a missing or empty tile and a tile that throws,
// so callers must look at its result. GraphicToBitmap lets the same exception through, so its
// callers must be ready to catch it.
TEST(BitmapStuff, TileReportsFailureOnlyThroughItsResult) {
    auto target = CreateBitmap24(30, 30, Colour::fromRgb(9, 9, 9));
    auto empty = NewBitmap24();
    FailingPicture failing;
    EXPECT_FALSE(TileGraphic(target.get(), empty.get()));
    EXPECT_FALSE(TileGraphic(target.get(), nullptr));
    EXPECT_FALSE(TileGraphic(nullptr, empty.get()));
    EXPECT_FALSE(TileGraphic(target.get(), &failing));
    // The failed calls must leave the target as it was.
    EXPECT_EQ(target->pixel(15, 15), (Rgb{9, 9, 9}));
    EXPECT_THROW(GraphicToBitmap(&failing), std::runtime_error);
}

// A transparent picture that paints only its top-left pixel; the rest stays white.
class TopLeftDotPicture final : public Picture {
public:
    std::int32_t width() const override { return 3; }
    std::int32_t height() const override { return 2; }
    bool transparent() const override { return true; }
    const Palette& palette() const override { return m_palette; }
    void drawOnto(Raster& target, std::int32_t x, std::int32_t y) const override {
        // Everything else is left to what the target already holds, which is how the test sees
        // that GraphicToBitmap starts from white.
        target.setPixel(x, y, {1, 2, 3});
    }

private:
    Palette m_palette{{1, 2, 3}, {4, 5, 6}};
};

// The converted raster takes over the flag and palette of the picture. Its bottom-left pixel was
// never painted, so white becomes the colour left out when it is drawn.
TEST(BitmapStuff, TransparentPictureBecomesAFlaggedRasterThatSkipsWhite) {
    TopLeftDotPicture picture;
    auto raster = GraphicToBitmap(&picture);
    ASSERT_TRUE(raster);
    EXPECT_TRUE(raster->transparent());
    EXPECT_EQ(raster->palette().size(), 2u);
    EXPECT_EQ(raster->pixel(0, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(raster->pixel(0, 1), kWhite);

    // A black page tells a skipped pixel, still black, from a white one that was drawn.
    auto page = CreateBitmap24(3, 2, Colour::fromRgb(0, 0, 0));
    page->draw(0, 0, *raster);
    EXPECT_EQ(page->pixel(0, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(page->pixel(1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(page->pixel(2, 1), (Rgb{0, 0, 0}));
    EXPECT_EQ(GraphicToBitmap(nullptr), nullptr);
}

}  // namespace
}  // namespace quorlen
