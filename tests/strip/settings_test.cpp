#include "strip/settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorlen {
namespace {

TEST(Settings, SpinFieldsReadBackTheirTexts) {
    struct {
        SpinRule rule;
        const char* text;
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
    EXPECT_EQ(formatIntField(0, true), "");
    EXPECT_EQ(formatIntField(0), "0");
    EXPECT_EQ(formatIntField(-7, true), "-7");
}

TEST(Settings, FilterIndexOfTypedText) {
    EXPECT_EQ(filterIndex("Box"), 0);
    EXPECT_EQ(filterIndex("Lanczos3"), 5);
    EXPECT_EQ(filterIndex("WinStretch"), kDefaultFilter);
    EXPECT_EQ(filterIndex("lanczos3"), -1);
    EXPECT_EQ(filterIndex(""), -1);
}

TEST(Settings, ControlTableHoldsEachControlOnceWithItsDesignedTexts) {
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
        bool runsLayout;
    } const samples[] = {
        {"ZBtn", "Set ", "Set page size in mm", true},
        {"SpinEdit3", "Spacer", "Space between images", true},
        {"Edit1", "", "Caption", true},
        {"BordColor", "", "Plain border color ", false},
        {"DoTile", "Add background image", "Add a background image -will be tiled if necessary",
         false},
        {"T1", "Serial", "", false},
        {"S6", "", "Number of files to process", true},
        {"S3", "Rows/Page", "", false},
    };
    for (const auto& s : samples) {
        const ControlInfo* c = findControl(s.name);
        ASSERT_NE(c, nullptr) << s.name;
        EXPECT_EQ(c->caption, s.caption) << s.name;
        EXPECT_EQ(c->hint, s.hint) << s.name;
        EXPECT_EQ(c->runsLayout, s.runsLayout) << s.name;
    }
    EXPECT_EQ(findControl("Nothing"), nullptr);
}

TEST(Settings, ExactlyOnePageChoiceAndOneBorderAndLabelChoiceStartOn) {
    int pages = 0, borders = 0, labels = 0;
    for (const auto& c : valueControls()) {
        const bool on = c.defaultText == "on";
        pages += c.kind == ControlKind::PageChoice && on;
        borders += c.kind == ControlKind::BorderChoice && on;
        labels += c.kind == ControlKind::LabelChoice && on;
    }
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(borders, 1);
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(findControl("LBtn")->defaultText, "on");
}

TEST(Settings, PickerColoursAreTheTwentyFixedColoursOfTheIdentifierTable) {
    const auto picker = standardPickerColours();
    ASSERT_EQ(picker.size(), 20u);
    EXPECT_EQ(picker[3].name, "Olive green");
    EXPECT_EQ(picker[19].name, "Medium gray");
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
