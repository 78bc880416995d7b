#include "raster/limits.h"

#include <gtest/gtest.h>

#include "picturefiles/loader.h"
#include "picturefiles/test_paths.h"
#include "raster/error.h"
#include "raster/raster.h"

namespace quorlen {
namespace {

TEST(Limits, DeclaredSizeMustBeWithinTheLimitsAndFilledByTheData) {
    const struct {
        std::int64_t w, h;
        std::uint64_t bytes;
        std::int64_t perByte, freePixels;
        bool fits;
    } cases[] = {
        {100, 100, 10, 1000, 0, true},                  // exactly what the bytes can fill
        {101, 100, 10, 1000, 0, false},                 // one row more than that
        {1024, 1024, 0, 1000, 1 << 20, true},           // within the free pixels, no data at all
        {1025, 1024, 0, 1000, 1 << 20, false},          // beyond them
        {65535, 4096, 1 << 30, 1, 0, true},             // the largest side
        {1, 1, std::uint64_t{1} << 63, 4096, 0, true},  // absurd byte counts do not overflow
    };
    for (const auto& c : cases) {
        EXPECT_EQ(declaredSizeFits(c.w, c.h, c.bytes, c.perByte, c.freePixels), c.fits)
            << c.w << " x " << c.h << " from " << c.bytes << " bytes";
    }
    EXPECT_THROW((void)declaredSizeFits(65536, 1, 1 << 30, 1), Error);
    EXPECT_THROW((void)declaredSizeFits(-1, 1, 1 << 30, 1), Error);
}

TEST(Limits, ScopedLimitsHoldForTheirLifetimeOnly) {
    const Limits before = limits();
    {
        Limits small;
        small.maxSide = 16;
        small.maxPixels = 200;
        const ScopedLimits scoped(small);
        EXPECT_THROW(Raster(17, 1), Error);
        EXPECT_THROW(Raster(15, 15), Error);
        EXPECT_NO_THROW(Raster(16, 12));
        // Every reader checks the same table before it allocates.
        for (const char* file : {"fixture.png", "fixture.jpg", "fixture.gif", "fixture.psd",
                                 "fixture.tif", "fixture.bmp", "fixture.psp", "fixture.jp2"}) {
            EXPECT_THROW(LoadGraphicFromFile(
                             testing_support::dataPath(std::string("formats/") + file).string()),
                         Error)
                << file;
        }
    }
    EXPECT_EQ(limits().maxSide, before.maxSide);
    EXPECT_EQ(limits().maxPixels, before.maxPixels);
    EXPECT_NO_THROW(LoadGraphicFromFile(testing_support::dataPath("formats/fixture.png").string()));
}

}  // namespace
}  // namespace quorlen
