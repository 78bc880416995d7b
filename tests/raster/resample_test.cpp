/*
 * Resizes small rasters whose results can be worked out by hand, and looks one layer down at the
 * kernels and weight lists behind them. Cases with fixed values pass one line of greys in and read
 * one line out; the other tests use coloured or noise rasters for what holds across filters, such
 * as size and refusals. ResizeBitmap is handed its source outright, so a test that needs the
 * original afterwards passes a copy.
 */
#include "raster/resample.h"

#include <gtest/gtest.h>

#include "raster/error.h"
#include "raster_fixtures.h"
#include "strip/settings.h"

namespace quorlen {
namespace {

using namespace testing_support;

// Positions in ResampleFilters, so the order has to match that table. WinStretch is one past its
// last entry and has no kernel there.
enum Filter { Box, Triangle, Hermite, Bell, BSpline, Lanczos3, Mitchell, WinStretch };

struct RowCase {
    const char* name;
    int filter;
    std::vector<int> source;
    std::int32_t width;
    std::vector<int> expected;
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class OneRowResampling : public testing::TestWithParam<RowCase> {};

TEST_P(OneRowResampling, GivesExactValues) {
    const RowCase& c = GetParam();
    auto out = ResizeBitmap(greyRaster({c.source}), c.width, 1, c.filter);
    EXPECT_EQ(greyRow(*out), c.expected);
}

// Triangle from two pixels to three puts the middle one at 0.5, where the mean 127.5 comes out as
// 127. Box from four to two averages three pixels at each end: (85 + 0 + 85) / 3 = 56.7 gives 56,
// and (170 + 255 + 255) / 3 = 226.7 gives 226. WinStretch picks single source pixels: 85 and 255
// are pixels 1 and 3.
INSTANTIATE_TEST_SUITE_P(
    Examples, OneRowResampling,
    testing::Values(
        RowCase{"TriangleGrowsTwoToThree", Triangle, {0, 255}, 3, {0, 127, 255}},
        RowCase{"BoxRepeatsWhenGrowing", Box, {10, 200}, 4, {10, 10, 200, 200}},
        RowCase{"BoxHalfwayTakesTheLeft", Box, {10, 200}, 3, {10, 10, 200}},
        RowCase{"TriangleEdgesReflectDifferently", Triangle, {0, 85, 170, 255}, 2, {75, 208}},
        RowCase{"BoxShrinksFourToTwo", Box, {0, 85, 170, 255}, 2, {56, 226}},
        RowCase{"WinStretchRepeats", WinStretch, {10, 200}, 4, {10, 10, 200, 200}},
        RowCase{"UnknownIndexIsWinStretch", -1, {10, 200}, 4, {10, 10, 200, 200}},
        RowCase{"TooLargeIndexIsWinStretch", 200, {0, 85, 170, 255}, 2, {85, 255}}),
    [](const testing::TestParamInfo<RowCase>& p) { return std::string(p.param.name); });

TEST(Resample, WeightListsReflectAboutTheFirstPixelAndTheLastPixelsOuterEdge) {
    // This is (2 - 1) / (4 - 1), which puts the two target pixels exactly on source pixels 0 and
    // 3.
    const float scale = 1.0f / 3.0f;
    const TContributorList list =
        BuildContributors(4, 2, scale, ResampleFilters[Triangle].kernel, 1.0f);
    ASSERT_EQ(list.entries.size(), 2u);
    auto pairs = [&](std::size_t i) {
        std::vector<std::pair<int, int>> out;
        const TContributorEntry& e = list.entries[i];
        for (std::int32_t k = 0; k < e.n; ++k) {
            const TContributor& c = list.contributors[static_cast<std::size_t>(e.first + k)];
            out.emplace_back(c.weight, c.pixel);
        }
        return out;
    };
    using P = std::vector<std::pair<int, int>>;
    // The triangle, three pixels wide on each side, weighs 85, 57 and 28 at distances 0, 1 and 2.
    // Positions -1 and -2 turn into 1 and 2, so pixel 0 counts once.
    EXPECT_EQ(pairs(0), (P{{28, 2}, {57, 1}, {85, 0}, {57, 1}, {28, 2}}));
    // Position 4 turns into 3 and 5 into 2, so the last pixel counts twice. Over 0, 85, 170, 255
    // that makes 53040 / 255 = 208.
    EXPECT_EQ(pairs(1), (P{{28, 1}, {57, 2}, {85, 3}, {57, 3}, {28, 2}}));
}

TEST(Resample, FilterTableMatchesTheFilterList) {
    ASSERT_EQ(ResampleFilters.size() + 1, kFilterNames.size());
    const float radii[] = {0.5f, 1.0f, 1.0f, 1.5f, 2.0f, 3.0f, 2.0f};
    for (std::size_t i = 0; i < ResampleFilters.size(); ++i) {
        EXPECT_EQ(ResampleFilters[i].name, kFilterNames[i]);
        EXPECT_EQ(ResampleFilters[i].radius, radii[i]);
        // Every kernel vanishes just past its radius.
        EXPECT_EQ(ResampleFilters[i].kernel(ResampleFilters[i].radius + 1e-3f), 0.0f);
        EXPECT_EQ(ResampleFilters[i].kernel(-ResampleFilters[i].radius - 1e-3f), 0.0f);
    }
    // Just one of the two edges counts; otherwise a point halfway between two pixels would take
    // both or neither.
    EXPECT_EQ(ResampleFilters[Box].kernel(0.5f), 1.0f);
    EXPECT_EQ(ResampleFilters[Box].kernel(-0.5f), 0.0f);
}

TEST(Resample, OnePixelSourceFillsAnyTarget) {
    // The wide kernels reach past both reflections of a one-pixel line; every index lands on it.
    for (int filter = Box; filter <= WinStretch; ++filter) {
        auto one = CreateBitmap24(1, 1, Colour::fromRgb(12, 150, 240));
        auto out = ResizeBitmap(std::move(one), 7, 5, filter);
        for (std::int32_t y = 0; y < 5; ++y) {
            for (std::int32_t x = 0; x < 7; ++x) {
                ASSERT_EQ(out->pixel(x, y), (Rgb{12, 150, 240})) << filter << ": " << x << "," << y;
            }
        }
    }
}

// At equal size the distances are whole numbers. Bell, B-spline and Mitchell still give the next
// pixel some weight there (the B-spline 1/6 against 2/3 in the centre), so they blur without any
// scaling.
TEST(Resample, SameSizeKeepsOrSoftensTheSource) {
    const auto source = noiseRaster(31, 17, 3);
    for (int filter : {Box, Triangle, Hermite, Lanczos3, WinStretch}) {
        auto out = ResizeBitmap(std::make_unique<Raster>(*source), 31, 17, filter);
        EXPECT_TRUE(samePixels(*out, *source)) << filter;
    }
    for (int filter : {Bell, BSpline, Mitchell}) {
        auto out = ResizeBitmap(std::make_unique<Raster>(*source), 31, 17, filter);
        EXPECT_FALSE(samePixels(*out, *source)) << filter;
    }
}

// Each target pixel spreads its weight over about 1023 source pixels. One share is about 255 /
// 1023 = 0.25, which rounds to 0, so nothing adds up.
TEST(Resample, ExtremeBoxReductionGivesBlack) {
    auto grey = CreateBitmap24(1024, 1, Colour::fromRgb(200, 200, 200));
    auto out = ResizeBitmap(std::move(grey), 2, 1, Box);
    EXPECT_EQ(greyRow(*out), (std::vector<int>{0, 0}));
}

TEST(Resample, AnyFilterGivesExactlyTheRequestedSize) {
    // The fixed seed makes each run try the same forty combinations.
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        const auto sw = static_cast<std::int32_t>(1 + random() % 60);
        const auto sh = static_cast<std::int32_t>(1 + random() % 60);
        const auto w = static_cast<std::int32_t>(1 + random() % 90);
        const auto h = static_cast<std::int32_t>(1 + random() % 90);
        const int filter = static_cast<int>(random() % 8);
        auto out = ResizeBitmap(noiseRaster(sw, sh, static_cast<unsigned>(random())), w, h, filter);
        ASSERT_EQ(out->width(), w) << filter;
        ASSERT_EQ(out->height(), h) << filter;
    }
}

TEST(Resample, ZeroSidesGiveEmptyOrWhiteRasters) {
    for (int filter = Box; filter <= WinStretch; ++filter) {
        auto empty = ResizeBitmap(noiseRaster(5, 5, 1), 0, 3, filter);
        EXPECT_TRUE(empty->empty());
        auto white = ResizeBitmap(CreateBitmap24(0, 4, kNoFill), 3, 2, filter);
        EXPECT_EQ(white->width(), 3);
        EXPECT_EQ(greyRow(*white, 1), (std::vector<int>{255, 255, 255}));
    }
}

TEST(Resample, ImpossibleTargetSizesAreErrors) {
    for (auto [w, h] : {std::pair{-1, 10}, {10, -1}, {100000, 10}, {40000, 40000}}) {
        EXPECT_THROW(ResizeBitmap(noiseRaster(4, 4, 2), w, h, Lanczos3), Error) << w << "x" << h;
    }
}

TEST(Resample, KeepsThePalette) {
    auto source = noiseRaster(4, 4, 5);
    source->setPalette({{1, 2, 3}});
    EXPECT_EQ(ResizeBitmap(std::move(source), 2, 2, Mitchell)->palette().size(), 1u);
}

}  // namespace
}  // namespace quorlen
