// HEIF and AVIF files whose coded streams, grids or item tables ask for far more than their few
// kilobytes suggest: each is refused with a message naming what it asks for, before libheif
// decodes a pixel (the memory of those refusals is measured in work_budget_test).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picturefiles/readers/readers.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "test_paths.h"

namespace quorlen {
namespace {

std::vector<std::uint8_t> fileBytes(const std::string& relative) {
    std::ifstream in(testing_support::dataPath(relative), std::ios::binary);
    EXPECT_TRUE(in) << relative;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reader's message, or "" with the size of what it read.
std::string decode(const std::string& relative, std::int32_t minSide, std::string* size = nullptr) {
    try {
        const DecodedPhoto photo = decodeHeifPhoto(fileBytes(relative), minSide);
        if (size != nullptr) {
            *size = std::to_string(photo.raster->width()) + " x " +
                    std::to_string(photo.raster->height());
        }
        return "";
    } catch (const Error& e) {
        return e.what();
    }
}

constexpr const char* kInvalid = "Cannot load image. Invalid or unexpected HEIF image format.";

TEST(Heif, FilesAskingForHugeWorkAreRefusedWithTheirReason) {
    const struct {
        const char* file;
        std::int32_t minSide;
        const char* message;
    } cases[] = {
        {"heif_ispe_smaller_than_stream.heic", 0,
         "Cannot load image. The HEIF image codes 16384 x 16384 pixels where it declares "
         "64 x 64."},
        {"avif_ispe_smaller_than_stream.avif", 0,
         "Cannot load image. The HEIF image codes 16384 x 16384 pixels where it declares "
         "64 x 64."},
        {"heif_stream_over_picture_limits.heic", 0, "Picture size 24576 x 24576 is out of range"},
        {"avif_stream_over_picture_limits.avif", 0, "Picture size 32768 x 32768 is out of range"},
        // Asked for a small size, the reader takes the thumbnail, which is checked the same way.
        {"heif_thumbnail_stream_over_picture_limits.heic", 8,
         "Picture size 24576 x 24576 is out of range"},
        // A crop keeps 64 x 64 pixels, but the whole coded picture is decoded first.
        {"heif_clap_crop_of_huge_stream.heic", 0, "Picture size 24576 x 24576 is out of range"},
        // Within the picture limits, but decoding and turning it is more work than the largest
        // picture's.
        {"heif_irot_of_huge_stream.heic", 0,
         "Cannot load image. The HEIF image exceeds the work limit for a picture: pixels decoded "
         "335544320, at most 268435456."},
        {"heif_grid_output_over_picture_limits.heic", 0,
         "Picture size 65534 x 65534 is out of range"},
        {"avif_grid_output_over_picture_limits.avif", 0,
         "Picture size 65534 x 65534 is out of range"},
        {"heif_grid_too_many_tiles.heic", 0,
         "Cannot load image. The HEIF image exceeds the work limit for a picture: tiles 1056, at "
         "most 1024."},
        {"heif_too_many_items.heic", 0,
         "Cannot load image. The HEIF image exceeds the work limit for a picture: items 2049, at "
         "most 2048."},
        // A grid that is one of its own tiles.
        {"heif_grid_tile_is_the_grid.heic", 0, kInvalid},
    };
    for (const auto& c : cases) {
        const std::string message = decode(std::string("corrupt/") + c.file, c.minSide);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.file << ": " << message;
    }
}

TEST(Heif, GridsWithinTheLimitsAreRead) {
    // 255 tiles of 64 x 64 on a 64 x 64 canvas: libheif decodes them all and keeps the first,
    // a fraction of a second's work.
    std::string size;
    EXPECT_EQ(decode("corrupt/heif_grid_tiles_outside_output.heic", 0, &size), "");
    EXPECT_EQ(size, "64 x 64");
}

TEST(Heif, OnlyThePictureDecodedIsChecked) {
    // The same file at full size decodes its ordinary primary picture, not the thumbnail.
    std::string size;
    EXPECT_EQ(decode("corrupt/heif_thumbnail_stream_over_picture_limits.heic", 0, &size), "");
    EXPECT_EQ(size, "64 x 64");
}

TEST(Heif, TheWorkOfAGridCountsEveryTileAndTheCanvas) {
    // fixture.heic is a grid of one 64 x 64 tile on a 32 x 20 canvas; the tile is decoded and
    // pasted into the canvas, a copy that counts a quarter of its pixels.
    const std::int64_t work = 64 * 64 + 32 * 20 / 4;
    const struct {
        std::int64_t budget;
        bool read;
    } cases[] = {{work, true}, {work - 1, false}};
    for (const auto& c : cases) {
        Limits small;
        small.heifMaxDecodedPixels = c.budget;
        const ScopedLimits scoped(small);
        const std::string message = decode("formats/fixture.heic", 0);
        if (c.read) {
            EXPECT_EQ(message, "") << c.budget;
        } else {
            EXPECT_NE(message.find("work limit for a picture: pixels decoded 4256"),
                      std::string::npos)
                << message;
        }
    }
    Limits oneTile;
    oneTile.heifMaxTiles = 0;
    const ScopedLimits scoped(oneTile);
    EXPECT_NE(decode("formats/fixture.heic", 0).find("tiles 1, at most 0"), std::string::npos);
}

}  // namespace
}  // namespace quorlen
