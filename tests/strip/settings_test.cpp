/*
 * Checks how window fields turn typed text into numbers and back, and that the tables of controls,
 * filters and colours hold what the window relies on. Reading and clamping are separate
 * operations: a read returns the typed number even outside the range, and clamp limits it on its
 * own. The control tests look names up with findControl and verify captions, hints and the choices
 * that start on.
 */
#include "strip/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace quorlen {
namespace {

TEST(Settings, SpinFieldsReadBackTheirTexts) {
    struct {
        SpinRule rule;
        const char* text;
        // Unreadable text gives the rule's fallback, 0 for columns and 1 for the spacer. Blanks
        // aside, the whole text must be a number, so 12x fails, and 2147483648 fails because it is
        // one above the int32 maximum.
        std::int32_t read;
    } const cases[] = {
        {kColumnsRule, "5", 5},
        {kColumnsRule, "", 0},
        {kColumnsRule, "abc", 0},
        {kColumnsRule, "-3", -3},
        {kColumnsRule, " 7 ", 7},
        {kColumnsRule, "12x", 0},
        {kColumnsRule, "2147483648", 0},
        {kCellRule, "-2147483648", -2147483647 - 1},
        {kSpacerRule, "", 1},
        {kSpacerRule, "x", 1},
        {kSpacerRule, "50", 50},  // still being typed: unclamped
        {kSpacerRule, "+4", 4},
        {kSpacerRule, "+-4", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rule.read(c.text), c.read) << '"' << c.text << '"';
    }
}

TEST(Settings, OnlyTheSpacerIsClamped) {
    // The spacer's range is 1 to 20, so 50 drops to 20 and 0 rises to 1, while 6 is left alone.
    EXPECT_EQ(kSpacerRule.clamp(50), 20);
    EXPECT_EQ(kSpacerRule.clamp(0), 1);
    EXPECT_EQ(kSpacerRule.clamp(6), 6);
    EXPECT_EQ(kColumnsRule.clamp(-5), -5);
    EXPECT_EQ(kCellRule.clamp(100000), 100000);
}

TEST(Settings, IntegerFieldsReadZeroForBadTextAndMmFieldsHideZero) {
    EXPECT_EQ(readIntField(""), 0);
    EXPECT_EQ(readIntField("x1"), 0);
    EXPECT_EQ(readIntField("148"), 148);
    // The flag blanks zero alone: -7 is still written, and without the flag 0 shows as a digit.
    EXPECT_EQ(formatIntField(0, true), "");
    EXPECT_EQ(formatIntField(0), "0");
    EXPECT_EQ(formatIntField(-7, true), "-7");
}

TEST(Settings, FilterIndexOfTypedText) {
    EXPECT_EQ(filterIndex("Box"), 0);
    EXPECT_EQ(filterIndex("Lanczos3"), 5);
    EXPECT_EQ(filterIndex("WinStretch"), kDefaultFilter);
    // Matching is case-sensitive, and -1 marks text that names no filter.
    EXPECT_EQ(filterIndex("lanczos3"), -1);
    EXPECT_EQ(filterIndex(""), -1);
}

TEST(Settings, ControlTableHoldsEachControlOnceWithItsDesignedTexts) {
    // One set serves both lists, so a name shared between a value control and a count field also
    // fails.
    std::set<std::string_view> names;
    for (const auto& c : valueControls()) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
    }
    for (const auto& c : countFields()) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
    }
    struct {
        const char* name;
        const char* caption;
        const char* hint;
    } const samples[] = {
        {"ZBtn", "Set ", "Set page size in mm"},
        {"SpinEdit3", "Spacer", "Space between images"},
        {"Edit1", "", "Caption"},
        {"BordColor", "", "Plain border color "},
        {"DoTile", "Add background image", "Add a background image -will be tiled if necessary"},
        {"T1", "Serial", ""},
        {"S6", "", "Number of files to process"},
        {"S3", "Rows/Page", ""},
    };
    for (const auto& s : samples) {
        const ControlInfo* c = findControl(s.name);
        // Stops the test before a null result is dereferenced.
        ASSERT_NE(c, nullptr) << s.name;
        EXPECT_EQ(c->caption, s.caption) << s.name;
        EXPECT_EQ(c->hint, s.hint) << s.name;
    }
    EXPECT_EQ(findControl("Nothing"), nullptr);
}

TEST(Settings, ExactlyOnePageChoiceAndOneBorderAndLabelChoiceStartOn) {
    const std::vector<std::vector<std::string_view>> groups{
        {"SBtn", "LBtn", "PBtn", "ZBtn"},
        {"NBorder", "RBorder", "SBorder", "PBorder"},
        {"T1", "T2", "T3", "T4"}};
    for (const auto& group : groups) {
        // The lookup is dereferenced unchecked, so a group may list none but existing control
        // names.
        EXPECT_EQ(std::ranges::count_if(
                      group, [](auto name) { return findControl(name)->defaultText == "on"; }),
                  1)
            << group.front();
    }
    EXPECT_EQ(findControl("LBtn")->defaultText, "on");
}

TEST(Settings, PickerColoursAreTheTwentyFixedColoursOfTheIdentifierTable) {
    const auto picker = standardPickerColours();
    ASSERT_EQ(picker.size(), 20u);
    EXPECT_EQ(picker[3].name, "Olive green");
    EXPECT_EQ(picker[19].name, "Medium gray");
    // Picker entries must keep the order of the first twenty identifiers, since the two tables are
    // compared index by index.
    for (std::size_t i = 0; i < picker.size(); ++i) {
        EXPECT_EQ(picker[i].colour.value(), colourIdentifiers()[i].value) << picker[i].name;
    }
    // Both defaults are system colours, so the pickers start on "Custom".
    EXPECT_TRUE(kDefaultBackColour.isSystem());
    EXPECT_EQ(ColorToString(kDefaultBackColour), "clMenuBar");
    EXPECT_EQ(ColorToString(kDefaultBorderColour), "clHotLight");
}

}  // namespace
}  // namespace quorlen
