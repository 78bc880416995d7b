// HEIF and AVIF files whose coded streams, grids or item tables ask for far more than their few
// kilobytes suggest: each is refused with a message naming what it asks for, before libheif
// decodes a pixel (the memory of those refusals is measured in work_budget_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picturefiles/readers/readers.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "raster/raster.h"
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
        // Extents are counted as declared, though these take no byte of the file; an item's
        // data is no larger than the file, and lies within it.
        {"heif_extents_without_bytes.heic", 0,
         "Cannot load image. The HEIF image exceeds the work limit for a picture: item extents "
         "131070, at most 65536."},
        {"heif_extents_repeat_the_file.heic", 0, kInvalid},
        {"heif_extent_past_the_file.heic", 0, kInvalid},
        {"heif_too_many_references.heic", 0,
         "Cannot load image. The HEIF image exceeds the work limit for a picture: items referred "
         "to 16389, at most 16384."},
        // A layer is enlarged to the size declared only as far as a layer can be, for a cell
        // as for the full size.
        {"avif_layer_upscaled_to_declared_size.avif", 0,
         "Cannot load image. The HEIF image declares 16384 x 16384 pixels for a layer it codes "
         "at 32 x 20."},
        {"avif_layer_upscaled_to_declared_size.avif", 200, "for a layer it codes at 32 x 20."},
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

// A layered picture (one that selects a layer, 32 x 20 coded here) shows at the size it
// declares, enlarged as far as a layer can be; for a cell, only as far as the cell needs.
TEST(Heif, ALayerIsEnlargedToItsDeclaredSizeOnlyAsFarAsALayerCanBe) {
    const struct {
        std::uint32_t w, h;
        std::int32_t minSide;
        const char* result;
    } cases[] = {
        {32, 20, 0, "32 x 20"},
        {64, 40, 0, "64 x 40"},
        {256, 160, 0, "256 x 160"},
        {256, 160, 40, "64 x 40"},
        {256, 160, 160, "256 x 160"},
        {257, 160, 0, "declares 257 x 160 pixels for a layer it codes at 32 x 20"},
        {256, 161, 30, "declares 256 x 161 pixels"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes =
            fileBytes("corrupt/avif_layer_upscaled_to_declared_size.avif");
        const auto ispe = std::search(bytes.begin(), bytes.end(), "ispe", "ispe" + 4);
        ASSERT_NE(ispe, bytes.end());
        for (int i = 0; i < 4; ++i) {
            ispe[8 + i] = static_cast<std::uint8_t>(c.w >> (24 - 8 * i));
            ispe[12 + i] = static_cast<std::uint8_t>(c.h >> (24 - 8 * i));
        }
        std::string result;
        try {
            const DecodedPhoto photo = decodeHeifPhoto(bytes, c.minSide);
            result = std::to_string(photo.raster->width()) + " x " +
                     std::to_string(photo.raster->height());
        } catch (const Error& e) {
            result = e.what();
        }
        EXPECT_NE(result.find(c.result), std::string::npos)
            << c.w << " x " << c.h << " for " << c.minSide << ": " << result;
    }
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

namespace quorlen {
namespace {

// The picture averaged over blocks of `factor` pixels, the last ones narrower.
std::vector<double> blockMeans(const Raster& picture, int factor) {
    const int w = (picture.width() + factor - 1) / factor;
    const int h = (picture.height() + factor - 1) / factor;
    std::vector<double> sums(static_cast<std::size_t>(w * h * 3));
    std::vector<int> counts(static_cast<std::size_t>(w * h));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const auto block = static_cast<std::size_t>((y / factor) * w + x / factor);
            ++counts[block];
            for (int c = 0; c < 3; ++c) {
                sums[3 * block + c] += picture.scanLine(y)[3 * x + c];
            }
        }
    }
    for (std::size_t i = 0; i < sums.size(); ++i) {
        sums[i] /= counts[i / 3];
    }
    return sums;
}

// A cell needing a quarter of an AV1 picture gets it decoded at that size, with the colours of
// the full decode averaged: every layout, range, matrix and depth converted as libheif converts
// them, blocks at odd edges, and turns and mirrorings applied in their order as libheif applies
// them. A 10-bit mirrored picture, which libheif 1.15 cannot mirror, is read too.
TEST(Heif, AReducedAv1PictureIsTheFullOneAveraged) {
    struct Case {
        const char* file;
        const char* reducedSize;
        double mean;   // the mean difference a channel may have
        double worst;  // the largest difference a pixel may have
        // The file whose full decode it is held to, when libheif cannot decode it whole.
        const char* reference = nullptr;
    };
    // BT.2020 colours outside sRGB are clipped pixel by pixel in the full decode, and only once
    // averaged here: a few blocks differ more. The 10-bit picture is held to the 8-bit one, which
    // its coding leaves a few levels apart; mirrored the wrong way, it would be tens apart.
    const Case cases[] = {
        {"textured-420-limited-601.avif", "150 x 75", 0.75, 4},
        {"textured-422-full-709.avif", "150 x 75", 0.75, 4},
        {"textured-444-full-2020.avif", "150 x 75", 0.75, 32},
        {"textured-420-10bit-limited-709.avif", "150 x 75", 0.75, 4},
        {"textured-420-matrix-2.avif", "150 x 75", 0.75, 4},
        {"textured-420-odd.avif", "150 x 75", 0.75, 4},
        {"textured-444-12bit-limited-709.avif", "150 x 75", 0.75, 4},
        {"textured-420-turned.avif", "75 x 150", 0.75, 4},
        {"textured-420-mirrored.avif", "150 x 75", 0.75, 4},
        {"textured-420-turned-mirrored.avif", "75 x 150", 0.75, 4},
        {"textured-420-10bit-mirrored.avif", "150 x 75", 3, 24, "textured-420-mirrored.avif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::uint8_t> bytes = fileBytes(std::string("formats/") + c.file);
        const DecodedPhoto full = decodeHeifPhoto(
            c.reference != nullptr ? fileBytes(std::string("formats/") + c.reference) : bytes, 0);
        const DecodedPhoto reduced = decodeHeifPhoto(bytes, 70);
        const std::string size = std::to_string(reduced.raster->width()) + " x " +
                                 std::to_string(reduced.raster->height());
        ASSERT_EQ(size, c.reducedSize);
        const std::vector<double> expected = blockMeans(*full.raster, 4);
        double total = 0;
        double worst = 0;
        for (int y = 0; y < reduced.raster->height(); ++y) {
            for (int x = 0; x < reduced.raster->width(); ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    const double want = expected[static_cast<std::size_t>(
                        3 * (y * reduced.raster->width() + x) + ch)];
                    const double error = std::abs(reduced.raster->scanLine(y)[3 * x + ch] - want);
                    total += error;
                    worst = std::max(worst, error);
                }
            }
        }
        // libheif upsamples chroma by repeating samples, which averages alike; what differs is
        // rounding, and clipping where the blocks' pixels are clipped one by one.
        EXPECT_LT(total / (3.0 * reduced.raster->width() * reduced.raster->height()), c.mean);
        EXPECT_LE(worst, c.worst);
    }
}

}  // namespace
}  // namespace quorlen
