/*
 * Checks millimetre and pixel conversions on one example screen whose two axes differ slightly in
 * density, so mixing up width and height changes some results. The tests go from the raw factors
 * to rounded sizes, then to results beyond the int range and screens with unusable dimensions.
 */
#include "strip/units.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

// The factors are 1920 / 508 = 3.77953 across and 1080 / 286 = 3.77622 down.
const ScreenMetrics kExampleScreen{1920, 1080, 508.0, 286.0};

TEST(Units, PixelsPerMmOfTheExampleScreen) {
    const auto ppm = PixelsPerMm(kExampleScreen);
    EXPECT_NEAR(static_cast<double>(ppm.across), 3.77953, 1e-5);
    EXPECT_NEAR(static_cast<double>(ppm.down), 3.77622, 1e-5);
}

TEST(Units, ConversionsRoundAsDesigned) {
    // For 297 mm across, 297 * 3.77953 = 1122.5, floored to 1122, less one gives 1121. Negatives
    // follow the same rules: -10 mm is -37.8, which floors to -38 and ends at -39, while -10
    // pixels is -2.6 mm, which ceils to -2.
    struct {
        SizePair in;
        SizePair toPixels;  // floor(mm * factor) - 1
        SizePair toMm;      // ceil(px / factor)
    } const cases[] = {
        {{297, 210}, {1121, 792}, {79, 56}},
        {{210, 297}, {792, 1120}, {56, 79}},
        {{0, 0}, {-1, -1}, {0, 0}},
        {{1, 1}, {2, 2}, {1, 1}},
        {{-10, -10}, {-39, -39}, {-2, -2}},
        // 508 mm is exactly the screen width: 1920 pixels, and 1920 pixels is exactly 508 mm.
        {{508, 286}, {1919, 1079}, {135, 76}},
        {{1920, 1080}, {7255, 4077}, {508, 286}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MmToPixels(c.in.width, c.in.height, kExampleScreen), c.toPixels)
            << c.in.width << "x" << c.in.height;
        EXPECT_EQ(PixelsToMm(c.in.width, c.in.height, kExampleScreen), c.toMm)
            << c.in.width << "x" << c.in.height;
    }
}

TEST(Units, HugeValuesSaturateInsteadOfOverflowing) {
    const SizePair px = MmToPixels(2147483647, 2147483647, kExampleScreen);
    EXPECT_EQ(px.width, 2147483647);
    EXPECT_EQ(px.height, 2147483647);
}

TEST(Units, ScreenReportingNoSizeIsTakenAs96PixelsAnInch) {
    // One zero or negative dimension is enough for the fallback across.
    for (const ScreenMetrics screen :
         {ScreenMetrics{1920, 1080, 0.0, 0.0}, ScreenMetrics{0, 0, 300.0, 200.0},
          ScreenMetrics{1920, 1080, -1.0, 286.0}}) {
        const auto ppm = PixelsPerMm(screen);
        EXPECT_DOUBLE_EQ(static_cast<double>(ppm.across), 96.0 / 25.4);
    }
}

}  // namespace
}  // namespace quorlen
