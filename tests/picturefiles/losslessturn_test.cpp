#include "picturefiles/losslessturn.h"

#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "exif_jpeg.h"
#include "picturefiles/photograph.h"
#include "picturefiles/readers/readers.h"
#include "raster/BitmapStuff.h"
#include "temp_folder.h"
#include "test_paths.h"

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

// What exiftool reads in a JPEG file's EXIF block and maker note, "[group] tag" to its value,
// with its warnings; the picture's own size (which a quarter turn swaps) and what is derived
// from it left out.
std::multimap<std::string, std::string> exiftoolTags(const std::vector<std::uint8_t>& jpeg) {
    const testing_support::TempFolder folder;
    const std::string file = folder.file("photo.jpg");
    testing_support::writeFile(file, std::string(jpeg.begin(), jpeg.end()));
    std::multimap<std::string, std::string> tags;
    std::FILE* out = ::popen(("exiftool -a -u -n -s -G1 '" + file + "' 2>&1").c_str(), "r");
    if (out == nullptr) {
        return tags;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        const std::string text(line);
        const auto close = text.find(']');
        const auto colon = text.find(" : ");
        if (text[0] != '[' || close == std::string::npos || colon == std::string::npos) {
            tags.emplace("unreadable", text);
            continue;
        }
        const std::string group = text.substr(0, close + 1);
        std::string tag = text.substr(close + 1, colon - close - 1);
        tag.erase(0, tag.find_first_not_of(' '));
        tag.erase(tag.find_last_not_of(' ') + 1);
        if (group == "[File]" || group == "[System]" || group == "[Composite]" ||
            tag == "ExifToolVersion") {
            continue;
        }
        tags.emplace(group + " " + tag, text.substr(colon + 3, text.size() - colon - 4));
    }
    ::pclose(out);
    return tags;
}

// A camera's maker note holds offsets from the start of the EXIF data: the write-back turns the
// picture and sets the orientation without moving a byte of it.
TEST(LosslessTurn, WritingBackKeepsEveryTagButTheOrientation) {
    const std::string file =
        testing_support::readFile(testing_support::dataPath("formats/makernote-6.jpg"));
    const std::vector<std::uint8_t> original(file.begin(), file.end());
    auto before = exiftoolTags(original);
    ASSERT_EQ(before.count("[IFD0] Orientation"), 1u) << "is exiftool installed?";
    EXPECT_EQ(before.find("[IFD0] Orientation")->second, "6");
    EXPECT_EQ(before.count("[Sony] CreativeStyle"), 1u);
    EXPECT_EQ(before.count("[ExifTool] Warning"), 0u);
    before.erase("[IFD0] Orientation");
    // Upright, and then each of the window's further quarter turns.
    for (int more = 0; more < 4; ++more) {
        SCOPED_TRACE(more);
        const auto turned = turnJpegLosslessly(original, turnForOrientation(6).then(more), true);
        ASSERT_TRUE(turned);
        auto after = exiftoolTags(*turned);
        ASSERT_EQ(after.count("[IFD0] Orientation"), 1u);
        EXPECT_EQ(after.find("[IFD0] Orientation")->second, "1");
        after.erase("[IFD0] Orientation");
        EXPECT_EQ(after, before);
    }
}

// Setting the orientation changes the two bytes of its value, in the block's byte order, and
// nothing else: not the block's length, not its layout.
TEST(LosslessTurn, SettingTheOrientationChangesOnlyItsTwoBytes) {
    const std::string camera =
        testing_support::readFile(testing_support::dataPath("formats/makernote-6.jpg"));
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"little-endian block", photographWithExif(16, 16, 3, EXIF_BYTE_ORDER_INTEL)},
        {"big-endian block", photographWithExif(16, 16, 3, EXIF_BYTE_ORDER_MOTOROLA)},
        {"camera's block with a maker note", {camera.begin(), camera.end()}},
    };
    for (const auto& [what, original] : files) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(what) + ", orientation " + std::to_string(orientation));
            const auto changed = withExifOrientation(original, orientation);
            ASSERT_TRUE(changed);
            EXPECT_EQ(exifOrientation(*changed), orientation);
            ASSERT_EQ(changed->size(), original.size());
            std::vector<std::size_t> differing;
            for (std::size_t i = 0; i < original.size(); ++i) {
                if ((*changed)[i] != original[i]) {
                    differing.push_back(i);
                }
            }
            EXPECT_LE(differing.size(), 2u);
            if (!differing.empty()) {
                EXPECT_LE(differing.back() - differing.front(), 1u);
            }
        }
    }
}

// The EXIF thumbnail as libexif reads it; empty when there is none.
std::vector<std::uint8_t> exifThumbnail(const std::vector<std::uint8_t>& jpeg) {
    const auto segment = findJpegExif(jpeg);
    if (!segment || segment->size == 0) {
        return {};
    }
    ExifData* data = exif_data_new_from_data(jpeg.data() + segment->at,
                                             static_cast<unsigned int>(segment->size));
    std::vector<std::uint8_t> thumbnail(data->data, data->data + data->size);
    exif_data_unref(data);
    return thumbnail;
}

// What exiftool reads but the orientation and what tells of the thumbnail.
std::multimap<std::string, std::string> tagsButThumbnail(const std::vector<std::uint8_t>& jpeg) {
    auto tags = exiftoolTags(jpeg);
    std::erase_if(tags, [](const auto& tag) {
        return tag.first == "[IFD0] Orientation" || tag.first.starts_with("[IFD1]");
    });
    return tags;
}

// A camera stores its thumbnail as it stores the picture, not turned: the turn turns it too, so
// that a file manager shows the new shape, and changes nothing else.
TEST(LosslessTurn, TheExifThumbnailIsTurnedWithThePicture) {
    const auto thumbnail = testing_support::quartersJpeg(32, 16);
    const auto stored = decoded(thumbnail);
    for (const ExifByteOrder order : {EXIF_BYTE_ORDER_INTEL, EXIF_BYTE_ORDER_MOTOROLA}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) +
                         (order == EXIF_BYTE_ORDER_INTEL ? ", little-endian" : ", big-endian"));
            const auto original = photographWithExif(64, 48, orientation, order, {}, thumbnail);
            ASSERT_EQ(exifThumbnail(original), thumbnail);
            const auto turned = turnJpegLosslessly(original, turnForOrientation(orientation), true);
            ASSERT_TRUE(turned);
            const auto small = exifThumbnail(*turned);
            ASSERT_FALSE(small.empty());
            EXPECT_LE(difference(*decoded(small),
                                 *applyOrientation(std::make_unique<Raster>(*stored), orientation)),
                      2);
            if (orientation == 1) {
                EXPECT_EQ(small, thumbnail) << "nothing to turn";
            }
            EXPECT_TRUE(contains(*turned, "a comment that must stay"));
            EXPECT_EQ(tagsButThumbnail(*turned), tagsButThumbnail(original));
        }
    }
}

// The quarters coded progressively, with Huffman tables made for them, which the turned
// thumbnail, baseline on the standard tables, outgrows.
std::vector<std::uint8_t> progressiveJpeg(std::int32_t w, std::int32_t h) {
    const auto plain = testing_support::quartersJpeg(w, h);
    tjhandle handle = tjInitTransform();
    tjtransform transform{};
    transform.options = TJXOPT_PROGRESSIVE;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int status =
        tjTransform(handle, plain.data(), plain.size(), 1, &out, &size, &transform, 0);
    std::vector<std::uint8_t> progressive(out, out + (status == 0 ? size : 0));
    tjFree(out);
    tjDestroy(handle);
    return progressive;
}

// A thumbnail that grows in the turn: the EXIF block grows with it where it ends the block;
// where something follows it in the block (which would have to move) it goes.
TEST(LosslessTurn, AThumbnailThatOutgrowsItsPlace) {
    const auto thumbnail = progressiveJpeg(32, 16);
    ASSERT_FALSE(thumbnail.empty());
    for (const bool followed : {false, true}) {
        SCOPED_TRACE(followed ? "followed by padding" : "at the end of the block");
        auto original = photographWithExif(64, 48, 6, EXIF_BYTE_ORDER_INTEL, {}, thumbnail);
        const auto segment = findJpegExif(original);
        ASSERT_TRUE(segment);
        ASSERT_EQ(exifThumbnail(original), thumbnail);
        if (followed) {
            const std::size_t length = segment->size + 2 + 16;
            original.insert(
                original.begin() + static_cast<std::ptrdiff_t>(segment->at + segment->size), 16, 0);
            original[segment->at - 2] = static_cast<std::uint8_t>(length >> 8);
            original[segment->at - 1] = static_cast<std::uint8_t>(length);
            ASSERT_EQ(exifThumbnail(original), thumbnail);
        }
        const auto turned = turnJpegLosslessly(original, turnForOrientation(6), true);
        ASSERT_TRUE(turned);
        const auto small = exifThumbnail(*turned);
        if (followed) {
            EXPECT_TRUE(small.empty());
            EXPECT_EQ(findJpegExif(*turned)->size, findJpegExif(original)->size);
        } else {
            ASSERT_GT(small.size(), thumbnail.size()) << "the case this is for";
            EXPECT_EQ(decoded(small)->width(), 16);
            EXPECT_EQ(decoded(small)->height(), 32);
        }
        EXPECT_EQ(exifOrientation(*turned), 1);
        EXPECT_EQ(tagsButThumbnail(*turned), tagsButThumbnail(original));
    }
}

// A thumbnail the transform cannot read is not left showing the old shape: it goes, and the
// rest of the block stays.
TEST(LosslessTurn, AThumbnailThatCannotBeTurnedIsRemoved) {
    const std::string damaged = "not the JPEG data a thumbnail should hold";
    const auto original =
        photographWithExif(64, 48, 6, EXIF_BYTE_ORDER_INTEL, {}, {damaged.begin(), damaged.end()});
    ASSERT_FALSE(exifThumbnail(original).empty());
    const auto turned = turnJpegLosslessly(original, turnForOrientation(6), true);
    ASSERT_TRUE(turned);
    EXPECT_TRUE(exifThumbnail(*turned).empty());
    EXPECT_FALSE(contains(*turned, damaged));
    EXPECT_EQ(exifOrientation(*turned), 1);
    const auto tags = tagsButThumbnail(*turned);
    EXPECT_EQ(tags.count("[ExifTool] Warning"), 0u);
    EXPECT_EQ(tags, tagsButThumbnail(original));
    EXPECT_EQ(decoded(*turned)->width(), 48);
}

}  // namespace
}  // namespace quorlen
