/*
 * Checks SharpenBitmap, which changes a raster in place, on its arithmetic, its untouched outer
 * ring and its refusals. The arithmetic cases read the middle row of a small grey raster; the
 * others compare noise rasters with copies taken before the call, since the call overwrites its
 * input.
 */
#include "raster/sharpen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "raster/error.h"
#include "raster_fixtures.h"

namespace quorlen {
namespace {

using namespace testing_support;

// A 3 x 3 grey raster with the centre, its edge neighbours and its corners set.
std::unique_ptr<Raster> cross(int centre, int edges, int corners) {
    return greyRaster(
        {{corners, edges, corners}, {edges, centre, edges}, {corners, edges, corners}});
}

// The expected values fit twice the centre minus the mean of the centre and its four edge
// neighbours, held to 0..255. For 128 among 100s that is 256 - 528 / 5 = 150.4, so 150; for 200
// among 100s it is 280, so 255; for 0 among 255s it is -204, so 0.
TEST(Sharpen, CentreValuesWithAlphaTwo) {
    struct {
        int centre, edges, expected;
    } const cases[] = {{200, 100, 255}, {100, 200, 20}, {128, 100, 150}, {0, 255, 0}};
    for (const auto& c : cases) {
        for (int corners : {0, 255}) {  // the diagonal neighbours play no part
            auto r = cross(c.centre, c.edges, corners);
            SharpenBitmap(*r, 2.0f);
            EXPECT_EQ(greyRow(*r, 1)[1], c.expected) << c.centre << "/" << c.edges;
        }
    }
}

// On a flat area the sum is 2v - v, so rounding must not lose a step at any of the 256 values.
TEST(Sharpen, FlatAreasKeepEveryValue) {
    for (int v = 0; v <= 255; ++v) {
        auto r = CreateBitmap24(
            4, 4,
            Colour::fromRgb(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                            static_cast<std::uint8_t>(v)));
        SharpenBitmap(*r, 2.0f);
        ASSERT_EQ(greyRow(*r, 1), (std::vector<int>{v, v, v, v})) << v;
    }
}

TEST(Sharpen, OuterRingIsKeptAndTheResultDependsOnlyOnTheInput) {
    const auto source = noiseRaster(9, 6, 4);
    auto a = std::make_unique<Raster>(*source);
    auto b = std::make_unique<Raster>(*source);
    SharpenBitmap(*a, 2.0f);
    SharpenBitmap(*b, 2.0f);
    EXPECT_TRUE(samePixels(*a, *b));
    EXPECT_EQ(a->width(), 9);
    EXPECT_EQ(a->height(), 6);
    for (std::int32_t x = 0; x < 9; ++x) {
        EXPECT_EQ(a->pixel(x, 0), source->pixel(x, 0));
        EXPECT_EQ(a->pixel(x, 5), source->pixel(x, 5));
    }
    for (std::int32_t y = 0; y < 6; ++y) {
        EXPECT_EQ(a->pixel(0, y), source->pixel(0, y));
        EXPECT_EQ(a->pixel(8, y), source->pixel(8, y));
    }
    // Without this a call that did nothing would pass the checks on the ring.
    EXPECT_FALSE(samePixels(*a, *source));
}

// The 2 x 2 case also has a bad alpha and still reports the size, so the size is tested first.
// Both ends of the alpha range are excluded. NaN fails every ordered comparison, so only a test
// that asks whether alpha is inside the range refuses it.
TEST(Sharpen, FailedPreconditionsLeaveTheRasterAlone) {
    struct {
        std::int32_t w, h;
        float alpha;
        const char* message;
    } const cases[] = {
        {2, 5, 2.0f, "Bitmap must be at least 3x3 (BitmapStuff, line 741)"},
        {5, 2, 2.0f, "Bitmap must be at least 3x3 (BitmapStuff, line 741)"},
        {2, 2, 9.0f, "Bitmap must be at least 3x3 (BitmapStuff, line 741)"},
        {3, 3, 1.0f, "Alpha must be >1 and <6 (BitmapStuff, line 742)"},
        {3, 3, 6.0f, "Alpha must be >1 and <6 (BitmapStuff, line 742)"},
        {3, 3, std::numeric_limits<float>::quiet_NaN(),
         "Alpha must be >1 and <6 (BitmapStuff, line 742)"},
    };
    for (const auto& c : cases) {
        auto r = noiseRaster(c.w, c.h, 9);
        const Raster before(*r);
        try {
            SharpenBitmap(*r, c.alpha);
            ADD_FAILURE() << "no error for " << c.w << "x" << c.h << " alpha " << c.alpha;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(samePixels(*r, before));
    }
}

}  // namespace
}  // namespace quorlen
