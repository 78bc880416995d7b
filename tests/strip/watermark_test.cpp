/*
 * Exercises the watermark override from the slot's bytes up to the executable that holds them.
 * Text cases feed slots straight to applyWatermarkOverride, while the file cases run the lookup on
 * this test program itself and on broken copies of it. A failed lookup must yield a slot of zero
 * bytes, the same result as an unbranded program, so callers fall back to the default without a
 * separate error path.
 */
#include "strip/watermark.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "raster/error.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// Pads with zero bytes to the full slot size; longer text would be cut to fit.
std::string slotOf(std::string text) {
    text.resize(kBrandSlotSize, '\0');
    return text;
}

TEST(Watermark, SlotTextIsTrimmedAtBothEnds) {
    // The first byte decides: a zero there selects the default even when text follows, as in the
    // "Hidden text" case.
    struct {
        std::string slot;
        std::string watermark;
    } const cases[] = {
        {slotOf(" Studio North"), "Studio North"},
        {slotOf("\tA B\r\n"), "A B"},
        {slotOf(std::string(1, '\0') + "Hidden text"), std::string(kDefaultWatermark)},
        {slotOf(""), std::string(kDefaultWatermark)},
        {slotOf("   "), ""},  // first byte is a blank, so the slot applies, and trims to nothing
        {slotOf("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9"},
        {std::string(40, 'x'), std::string(40, 'x')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyWatermarkOverride(c.slot, kDefaultWatermark), c.watermark);
    }
}

TEST(Watermark, UnbrandedProgramKeepsTheDefault) {
    // This test program links the slot object, zero-filled as built.
    ASSERT_TRUE(findBrandSlot("/proc/self/exe").has_value());
    EXPECT_EQ(ReadWatermarkOverride(), std::string(kBrandSlotSize, '\0'));
    EXPECT_EQ(applyWatermarkOverride(ReadWatermarkOverride(), kDefaultWatermark),
              kDefaultWatermark);
}

TEST(Watermark, DamagedOrMissingExecutablesKeepTheDefault) {
    TempFolder folder;
    const std::string program = readFile("/proc/self/exe");
    const auto slot = findBrandSlot("/proc/self/exe");
    ASSERT_TRUE(slot);

    // Bytes 40 to 47 of a 64-bit ELF header hold the section table offset. Filling them with one
    // repeated value makes the result independent of byte order.
    std::string badTable = program;  // section table offset far past the end
    for (int i = 0; i < 8; ++i) {
        badTable[40 + i] = '\x7f';
    }
    // Bytes 62 and 63 hold the index of the section that stores the section names.
    std::string badNames = program;  // section-name table index past the section count
    badNames[62] = '\xff';
    badNames[63] = '\xff';
    const std::string inputs[] = {
        "",
        "\x7f"
        "ELF",
        program.substr(0, 64),
        program.substr(0, program.size() / 2),
        badTable,
        badNames,
    };
    int n = 0;
    // Each input gets its own numbered file, so a failure message's path tells which one broke.
    for (const auto& bytes : inputs) {
        const fs::path path = folder.path() / ("damaged" + std::to_string(n++));
        writeFile(path, bytes);
        EXPECT_EQ(ReadWatermarkOverride(path), std::string(kBrandSlotSize, '\0')) << path;
    }
    EXPECT_EQ(ReadWatermarkOverride(folder.path() / "missing"), std::string(kBrandSlotSize, '\0'));
}

}  // namespace
}  // namespace quorlen
