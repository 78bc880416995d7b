/*
 * Checks the writing of a program copy that carries its own watermark text, using the running test
 * program as the source because it contains the slot to fill. The text is read back through the
 * same functions that look up the override, and the rest of the copy is compared byte by byte.
 */
#include "cli/brandedcopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "raster/error.h"
#include "strip/watermark.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

TEST(BrandedCopy, BrandedCopyCarriesTheTextAndNothingElseChanges) {
    TempFolder folder;
    const fs::path copy = folder.path() / "branded";
    writeBrandedCopy("/proc/self/exe", copy, " Studio North");

    // The leading space given to the copy is gone once the override is applied.
    EXPECT_EQ(applyWatermarkOverride(ReadWatermarkOverride(copy), kDefaultWatermark),
              "Studio North");
    const std::string original = readFile("/proc/self/exe");
    const std::string branded = readFile(copy);
    // Equal sizes are required first, since the loop below indexes both texts by the same
    // position.
    ASSERT_EQ(original.size(), branded.size());
    const auto slot = findBrandSlot(copy);
    ASSERT_TRUE(slot);
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (i < slot->offset || i >= slot->offset + kBrandSlotSize) {
            ASSERT_EQ(original[i], branded[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(fs::status(copy).permissions(), fs::status("/proc/self/exe").permissions());

    // Branding the branded copy again replaces the whole slot.
    writeBrandedCopy(copy, copy, "X");
    // The rest of the slot is zeros, so nothing of the longer earlier text survives after the "X".
    // Source and target are the same file here.
    EXPECT_EQ(ReadWatermarkOverride(copy), "X" + std::string(kBrandSlotSize - 1, '\0'));
}

TEST(BrandedCopy, BrandingRefusesLongTextsAndFilesWithoutASlot) {
    TempFolder folder;
    EXPECT_THROW(writeBrandedCopy("/proc/self/exe", folder.path() / "a", std::string(41, 'x')),
                 Error);
    writeFile(folder.path() / "plain", "just text, not a program");
    EXPECT_THROW(writeBrandedCopy(folder.path() / "plain", folder.path() / "b", "x"), Error);
    // A refusal must leave nothing at the target, not even a partial copy.
    EXPECT_FALSE(fs::exists(folder.path() / "a"));
    EXPECT_FALSE(fs::exists(folder.path() / "b"));
}

}  // namespace
}  // namespace quorlen
