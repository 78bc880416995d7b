#include "picturefiles/losslessturn.h"

#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "exif_jpeg.h"
#include "picturefiles/photograph.h"
#include "picturefiles/readers/readers.h"
#include "raster/BitmapStuff.h"

namespace quorlen {
namespace {

using testing_support::photographWithExif;

std::unique_ptr<Raster> decoded(const std::vector<std::uint8_t>& jpeg) {
    return GraphicToBitmap(readJpeg(jpeg).get());
}

// Largest difference of any channel of any pixel; the sizes must agree.
int difference(const Raster& a, const Raster& b) {
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    int most = 0;
    for (std::int32_t y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (std::int32_t x = 0; x < 3 * std::min(a.width(), b.width()); ++x) {
            most = std::max(most, std::abs(a.scanLine(y)[x] - b.scanLine(y)[x]));
        }
    }
    return most;
}

bool contains(const std::vector<std::uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(LosslessTurn, EveryTurnGivesThePictureTurnedAsItsOrientationAsks) {
    const auto original = photographWithExif(64, 48, 1);
    const auto stored = decoded(original);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const auto turned = turnJpegLosslessly(original, turnForOrientation(orientation), false);
        ASSERT_TRUE(turned) << orientation;
        // Only the order of the coded blocks changed: the decoded picture is the original's,
        // turned, but for the last bit of the inverse transform's rounding.
        EXPECT_LE(difference(*decoded(*turned),
                             *applyOrientation(std::make_unique<Raster>(*stored), orientation)),
                  2)
            << "orientation " << orientation;
    }
}

TEST(LosslessTurn, EveryMarkerIsKeptAndTheOrientationBecomesOne) {
    const auto original = photographWithExif(64, 48, 6);
    const auto turned = turnJpegLosslessly(original, turnForOrientation(6).then(1), true);
    ASSERT_TRUE(turned);
    EXPECT_EQ(exifOrientation(*turned), 1);
    EXPECT_EQ(exifDateTaken(*turned), exifDateTaken(original));
    EXPECT_TRUE(contains(*turned, "Quorlen Test Camera"));
    EXPECT_TRUE(contains(*turned, "a comment that must stay"));
    EXPECT_EQ(decoded(*turned)->width(), 64);  // orientation 6 and one more turn: half a turn

    // Without the upright tag the orientation stays as recorded.
    const auto raw = turnJpegLosslessly(original, Turn{1, false}, false);
    ASSERT_TRUE(raw);
    EXPECT_EQ(exifOrientation(*raw), 6);
}

TEST(LosslessTurn, EdgesThatCutABlockRefuseTheTurnsThatWouldMoveThem) {
    const auto ragged = photographWithExif(50, 40, 1);  // 4:2:0 blocks of 16 cut both edges
    EXPECT_FALSE(turnJpegLosslessly(ragged, Turn{1, false}, false));
    EXPECT_FALSE(turnJpegLosslessly(ragged, Turn{0, true}, false));
    EXPECT_TRUE(turnJpegLosslessly(ragged, Turn{}, false));
    const std::vector<std::uint8_t> notJpeg = {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'};
    EXPECT_FALSE(turnJpegLosslessly(notJpeg, Turn{1, false}, false));
}

}  // namespace
}  // namespace quorlen
