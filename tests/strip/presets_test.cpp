#include "strip/presets.h"

#include <gtest/gtest.h>

#include "raster/error.h"
#include "strip/changed_settings.h"

namespace quorlen {
namespace {

void expectSame(const StripSettings& a, const StripSettings& b) {
    EXPECT_EQ(settingValues(a), settingValues(b));
    EXPECT_EQ(a.textFont, b.textFont);
    EXPECT_EQ(a.captionFont, b.captionFont);
    EXPECT_EQ(a.tileFile, b.tileFile);
    EXPECT_EQ(a.caption, b.caption);
}

TEST(Presets, EverySettingTravelsThroughThePresetText) {
    const StripSettings changed = testing_support::everySettingChanged();
    const std::string text = presetText(changed);
    EXPECT_EQ(text.rfind("[Quorlen]\npage=custom\nwidth-mm=150\n", 0), 0u);
    std::vector<std::string> unknown;
    const StripSettings back =
        applySettingValues(parsePresetText(text), StripSettings{}, BadValue::Refuse, &unknown);
    expectSame(back, changed);
    EXPECT_TRUE(unknown.empty());
    // Every setting differs from its default, so the round trip proves each one is carried.
    const SettingValues defaults = settingValues(StripSettings{});
    const SettingValues values = settingValues(changed);
    ASSERT_EQ(defaults.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_NE(defaults[i].second, values[i].second) << values[i].first;
    }
}

TEST(Presets, BadValuesAreNamedOrFallBackAndUnknownNamesAreListed) {
    const struct {
        const char* name;
        const char* value;
    } bad[] = {
        {"page", "letter"},
        {"spacer", "21"},
        {"spacer", "x"},
        {"columns", "five"},
        {"single-row", "maybe"},
        {"background", "purpleish"},
        {"text-font", "Arial"},
        {"text-font", "Arial, 0, , clRed"},
        {"caption-font", "A, 9, wavy, clRed"},
        {"filter", "lanczos3"},
        {"border-colour", "$1234"},
    };
    for (const auto& c : bad) {
        const SettingValues values{{c.name, c.value}};
        try {
            applySettingValues(values, StripSettings{}, BadValue::Refuse);
            ADD_FAILURE() << c.name << "=" << c.value << " was taken";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Bad value \"") + c.value + "\" for setting " + c.name);
        }
        // Kept settings read at start fall back to the value they had.
        expectSame(applySettingValues(values, StripSettings{}, BadValue::KeepDefault),
                   StripSettings{});
    }
    std::vector<std::string> unknown;
    const StripSettings s = applySettingValues({{"colour-mode", "cmyk"}, {"columns", "7"}},
                                               StripSettings{}, BadValue::Refuse, &unknown);
    EXPECT_EQ(unknown, std::vector<std::string>{"colour-mode"});
    EXPECT_EQ(s.columnsText, "7");
}

TEST(Presets, TextLinesOtherThanSettingsAreSkippedOrRefused) {
    const SettingValues values =
        parsePresetText("# kept by hand\r\n[Quorlen]\r\n\r\n; old\r\ncaption=a=b\r\nsharpen=yes");
    EXPECT_EQ(values, (SettingValues{{"caption", "a=b"}, {"sharpen", "yes"}}));
    EXPECT_THROW(parsePresetText("[Quorlen]\ncolumns 5\n"), Error);
}

}  // namespace
}  // namespace quorlen
