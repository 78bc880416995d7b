/*
 * Drives preset text both ways: presetText writes a StripSettings out, parsePresetText turns lines
 * into name and value pairs, and applySettingValues lays those pairs over a base StripSettings.
 * Values are checked in that last step, where BadValue chooses between throwing and keeping what
 * the base held. readPresetSettings goes from a file straight to settings and puts the file and
 * line into the error. Names that are not known raise no error and are gathered in a list the
 * caller passes.
 */
#include "strip/presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "raster/error.h"
#include "strip/changed_settings.h"

namespace quorlen {
namespace {

// Compares the written pairs first, then the fonts, the tile path and the caption as fields, so a
// difference in these that the written text hides still fails.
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
    // A match at position 0 means the text begins with these lines, which pins the heading and the
    // order of the first settings.
    EXPECT_EQ(text.rfind("[Quorlen]\npage=custom\nwidth-mm=150\n", 0), 0u);
    // The font is written as face, points, styles and colour with colons between, and pure red
    // under its system name.
    EXPECT_NE(text.find("\ntext-font=DejaVu Serif:14:bold underline:clRed\n"), std::string::npos);
    std::vector<std::string> unknown;
    const StripSettings back =
        applySettingValues(parsePresetText(text), StripSettings{}, BadValue::Refuse, &unknown);
    expectSame(back, changed);
    EXPECT_TRUE(unknown.empty());
    // Every setting differs from its default, so the round trip proves each one is carried.
    const SettingValues defaults = settingValues(StripSettings{});
    const SettingValues values = settingValues(changed);
    // The loop below indexes both lists with one counter, so unequal lengths must stop the test
    // here.
    ASSERT_EQ(defaults.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_NE(defaults[i].second, values[i].second) << values[i].first;
    }
}

TEST(Presets, BadValuesAreNamedOrFallBackAndUnknownNamesAreListed) {
    const struct {
        const char* name;
        const char* value;
        const char* allowed;
    } bad[] = {
        {"page", "letter", "a4-landscape, a4-portrait, custom or single"},
        {"spacer", "21", "1 to 20"},
        {"spacer", "x", "1 to 20"},
        {"width-mm", "-5", "0 to 100000"},
        {"columns", "five", "a whole number"},
        {"single-row", "maybe", "yes or no"},
        {"background", "purpleish", "a name (Black, Red, Sky blue, ...)"},
        {"text-font", "Arial:0", "FACE[:POINTS][:STYLE][:COLOUR], with 1 to 1000 points"},
        {"text-font", "Arial, 0, , clRed", "FACE[:POINTS][:STYLE][:COLOUR]"},
        {"text-font", ":9", "FACE[:POINTS][:STYLE][:COLOUR]"},
        {"caption-font", "A, 9, wavy, clRed", "FACE[:POINTS][:STYLE][:COLOUR]"},
        {"caption-font", "Serif:14, 9, bold, clRed", "FACE[:POINTS][:STYLE][:COLOUR]"},
        {"caption-font", "A:9:wavy", "FACE[:POINTS][:STYLE][:COLOUR]"},
        {"filter", "lanczos",
         "Box, Triangle, Hermite, Bell, BSpline, Lanczos3, Mitchell or "
         "WinStretch"},
        {"border-colour", "$1234", "#RRGGBB or $00BBGGRR"},
        {"resolution", "71", "screen or 72 to 1200 dots per inch"},
    };
    // Each row is applied twice: once refusing, which must throw, and once keeping defaults, which
    // must leave the settings as they were.
    for (const auto& c : bad) {
        const SettingValues values{{c.name, c.value}};
        try {
            applySettingValues(values, StripSettings{}, BadValue::Refuse);
            // Reached only if the call above threw nothing.
            ADD_FAILURE() << c.name << "=" << c.value << " was taken";
        } catch (const Error& e) {
            const std::string message = e.what();
            // For spacer=21 the message has to begin with "spacer takes ", contain "1 to 20" and
            // end with , not "21".
            EXPECT_EQ(message.rfind(std::string(c.name) + " takes ", 0), 0u) << message;
            EXPECT_NE(message.find(c.allowed), std::string::npos) << message;
            EXPECT_TRUE(message.ends_with(std::string(", not \"") + c.value + "\"")) << message;
        }
        // Kept settings read at start fall back to the value they had.
        expectSame(applySettingValues(values, StripSettings{}, BadValue::KeepDefault),
                   StripSettings{});
    }
    std::vector<std::string> unknown;
    // Even with Refuse an unknown name does not throw, and the known setting after it is still
    // applied.
    const StripSettings s = applySettingValues({{"colour-mode", "cmyk"}, {"columns", "7"}},
                                               StripSettings{}, BadValue::Refuse, &unknown);
    EXPECT_EQ(unknown, std::vector<std::string>{"colour-mode"});
    EXPECT_EQ(s.columnsText, "7");
}

TEST(Presets, TextLinesOtherThanSettingsAreSkippedOrRefused) {
    // The text mixes a byte order mark, both comment signs, blank lines, CRLF ends and a last line
    // with no end. Only the first = of a line divides it, so caption=a=b gives the value a=b, and
    // the blanks around sharpen and yes are dropped.
    const SettingValues values = parsePresetText(
        "\xEF\xBB\xBF# kept by hand\r\n[Quorlen]\r\n\r\n; old\r\ncaption=a=b\r\n"
        "  sharpen = yes\r\ntile-file=C:\\photos\\x.png");
    EXPECT_EQ(values,
              (SettingValues{
                  {"caption", "a=b"}, {"sharpen", "yes"}, {"tile-file", "C:\\photos\\x.png"}}));
    // A line that is neither blank, comment nor heading must have an =, or parsing throws.
    EXPECT_THROW(parsePresetText("[Quorlen]\ncolumns 5\n"), Error);
}

TEST(Presets, ValuesWithLineBreaksCannotBreakTheFileOrAddASetting) {
    StripSettings s;
    // Reading trims blanks around a value and backslash is the escape sign, so the outer spaces,
    // the line break and the closing backslash each need care when written.
    s.caption = " two\nlines\\ ";
    s.tileFile = "/tmp/x\nsharpen=yes\r\npage=single";
    const std::string text = presetText(s);
    // The same number of line breaks as in the default settings' text shows that those inside
    // values were written as something else.
    EXPECT_EQ(std::ranges::count(text, '\n'), std::ranges::count(presetText({}), '\n'));
    const StripSettings back =
        applySettingValues(parsePresetText(text), StripSettings{}, BadValue::Refuse);
    EXPECT_EQ(back.caption, s.caption);
    EXPECT_EQ(back.tileFile, s.tileFile);
    // The sharpen=yes and page=single within the path stayed part of the path.
    EXPECT_FALSE(back.sharpen);
    EXPECT_EQ(back.mode, StripSettings{}.mode);
}

TEST(Presets, ColoursAndFontsTakeTheCommandLinesFormsToo) {
    const StripSettings s = applySettingValues({{"background", "#102030"},
                                                {"border-colour", "sky blue"},
                                                {"text-font", "DejaVu Sans:14:bold italic:Red"},
                                                {"caption-font", "Liberation Serif:20"}},
                                               StripSettings{}, BadValue::Refuse);
    EXPECT_EQ(s.backColour, Colour::fromRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(s.borderColour, Colour::fromRgb(166, 202, 240));
    EXPECT_EQ(s.textFont.face, "DejaVu Sans");
    EXPECT_EQ(s.textFont.size(), 14);
    EXPECT_TRUE(s.textFont.bold && s.textFont.italic && !s.textFont.underline);
    EXPECT_EQ(s.textFont.colour, Colour::fromRgb(255, 0, 0));
    // The parts left out keep what the font had.
    EXPECT_EQ(s.captionFont.size(), 20);
    EXPECT_EQ(s.captionFont.colour, StripSettings{}.captionFont.colour);
    // The form older files hold reads as before.
    const StripSettings old =
        applySettingValues({{"text-font", "DejaVu Serif, 12, underline strikeout, $000000FF"}},
                           StripSettings{}, BadValue::Refuse);
    EXPECT_EQ(old.textFont.face, "DejaVu Serif");
    EXPECT_TRUE(old.textFont.underline && old.textFont.strikeOut && !old.textFont.bold);
    // The $ form puts blue first and red last, so $000000FF is red 255, not blue.
    EXPECT_EQ(old.textFont.colour, Colour::fromRgb(255, 0, 0));
}

TEST(Presets, AFilesBadValueNamesTheFileTheLineAndTheValuesAllowed) {
    const std::string file = testing::TempDir() + "bad.quorlen";
    {
        // The inner block closes the stream, so its text is on disk before the file is read.
        std::ofstream out(file, std::ios::binary);
        out << "[Quorlen]\ncolumns=4\n\nborder = wavy\n";
    }
    try {
        readPresetSettings(file, StripSettings{});
        ADD_FAILURE() << "a bad value was taken";
    } catch (const Error& e) {
        // The heading and the blank line count too: heading 1, columns 2, blank 3, border 4.
        EXPECT_EQ(std::string(e.what()), "\"" + file +
                                             "\", line 4: border takes none, raised, sunken or "
                                             "plain, not \"wavy\"");
    }
    std::vector<std::string> unknown;
    {
        // Opening for output empties the file, so nothing of the first text remains. This one has
        // no heading and is still read.
        std::ofstream out(file, std::ios::binary);
        out << "columns=4\nfuture-setting=1\n";
    }
    EXPECT_EQ(readPresetSettings(file, StripSettings{}, &unknown).columnsText, "4");
    EXPECT_EQ(unknown, std::vector<std::string>{"future-setting"});
}

}  // namespace
}  // namespace quorlen
