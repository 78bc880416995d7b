/*
 * Checks the table of settings, where a row ties a key to its command line option, its window
 * control and the text form of its value. setSetting reads text into a StripSettings and
 * settingText writes the standard form back. The first test looks at the table's own consistency,
 * the next two send values through those two functions, and the last covers shorthands, options
 * that expand into several settings.
 */
#include "strip/settingstable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "strip/changed_settings.h"
#include "strip/settings.h"

namespace quorlen {
namespace {

TEST(SettingsTable, EveryRowIsNamedOnceAndShownByAWindowControl) {
    // Both sets live across the loops below, so a name used twice is caught wherever its second
    // use stands.
    std::set<std::string_view> keys, options;
    for (const SettingRow& row : settingRows()) {
        // insert gives false in second when the key was already there.
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        for (const std::string_view option : {row.option, row.alias}) {
            if (!option.empty()) {
                EXPECT_TRUE(options.insert(option).second) << option;
                // Compares addresses: the lookup has to return the table's own row, and an alias
                // has to lead to the same row as its option.
                EXPECT_EQ(findSettingByOption(option), &row);
            }
        }
        EXPECT_NE(findControl(row.control), nullptr) << row.key << " " << row.control;
        // An option without a value gives a value of its setting.
        if (!row.option.empty() && row.metavar.empty()) {
            StripSettings s;
            EXPECT_TRUE(setSetting(row, s, row.flagValue)) << row.key;
        }
        if (!row.implies.empty()) {
            // The implied setting is a key, or a key and value joined by =. Without an =, find
            // gives npos and substr keeps the whole text.
            EXPECT_NE(findSettingByKey(row.implies.substr(0, row.implies.find('='))), nullptr)
                << row.implies;
        }
    }
    for (const Shorthand& s : shorthands()) {
        // Shorthands share the set with the rows' options and aliases, since one command line name
        // must not mean two things.
        EXPECT_TRUE(options.insert(s.option).second) << s.option;
        EXPECT_NE(findSettingByKey(s.afterKey), nullptr) << s.option;
    }
}

TEST(SettingsTable, EveryValueReadsBackAsWritten) {
    // The defaults cover values such as empty texts, the changed settings the opposite case.
    for (const StripSettings& settings :
         {StripSettings{}, testing_support::everySettingChanged()}) {
        for (const SettingRow& row : settingRows()) {
            StripSettings back;
            const std::string text = settingText(row, settings);
            // Each value is read into fresh defaults, so a row has to be readable without any
            // other row being set first.
            ASSERT_TRUE(setSetting(row, back, text)) << row.key << "=" << text;
            EXPECT_EQ(settingText(row, back), text) << row.key;
        }
    }
}

TEST(SettingsTable, OneGrammarPerKindOfValue) {
    const struct {
        const char* key;
        const char* text;
        const char* written;  // nullptr: refused
    } cases[] = {
        {"background", "#A0b0C0", "$00C0B0A0"},
        {"background", "money green", "clMoneyGreen"},
        {"background", "clMenuBar", "clMenuBar"},
        {"background", "$00123456", "$00123456"},
        {"background", "#12345", nullptr},
        {"background", "$123456", nullptr},
        {"background", "#-12345", nullptr},
        {"text-font", "Liberation Sans:12", "Liberation Sans:12:regular:clWindowText"},
        {"text-font", "Liberation Sans:12:bold+italic",
         "Liberation Sans:12:bold italic:clWindowText"},
        {"text-font", "Liberation Sans::#000080", "Liberation Sans:9:regular:clNavy"},
        {"text-font", "Liberation Sans:1000:regular:Black", "Liberation Sans:1000:regular:clBlack"},
        {"text-font", "Liberation Sans:1001", nullptr},
        {"text-font", "Liberation Sans:12:bold:Red:extra", nullptr},
        // The colour chosen by background is a font's alone: no other colour can be it.
        {"text-font", "Liberation Sans:12:bold:AUTO", "Liberation Sans:12:bold:auto"},
        {"text-font", "Liberation Sans, 12, bold, auto", "Liberation Sans:12:bold:auto"},
        {"caption-font", "DejaVu Sans:::auto", "DejaVu Sans:10:regular:auto"},
        {"text-font", "Liberation Sans:12:auto:bold", "Liberation Sans:12:bold:auto"},
        {"background", "auto", nullptr},
        {"border-colour", "Auto", nullptr},
        {"label-place", "Under", "under"},
        {"label-place", "band", "band"},
        {"label-place", "below", nullptr},
        {"label-place", "", nullptr},
        {"resolution", "96", "screen"},
        {"resolution", "Screen", "screen"},
        {"resolution", "1200", "1200"},
        {"resolution", "1201", nullptr},
        {"page", "A4-Portrait", "a4-portrait"},
        {"filter", "lanczos3", "Lanczos3"},
        {"columns", " 7 ", "7"},
        {"columns", "7.5", nullptr},
        {"width-mm", "100000", "100000"},
        {"width-mm", "100001", nullptr},
        {"sharpen", "YES", "yes"},
        {"sharpen", "1", nullptr},
    };
    // The written column is the standard form, which may differ from what was typed: #A0b0C0 has
    // red first and comes back as $00C0B0A0 with blue first, and resolution 96 comes back as
    // screen. Font parts left out keep their defaults, so "Liberation Sans::#000080" still has 9
    // points and the regular style.
    for (const auto& c : cases) {
        const SettingRow* row = findSettingByKey(c.key);
        ASSERT_NE(row, nullptr) << c.key;
        StripSettings s;
        // Kept because a refused text must leave the setting exactly as it was.
        const std::string before = settingText(*row, s);
        const bool taken = setSetting(*row, s, c.text);
        EXPECT_EQ(taken, c.written != nullptr) << c.key << "=" << c.text;
        EXPECT_EQ(settingText(*row, s), c.written != nullptr ? c.written : before)
            << c.key << "=" << c.text;
    }
}

TEST(SettingsTable, ShorthandsStandForSettingsThatTheirRowsThenCheck) {
    const Shorthand* size = findShorthand("--size");
    ASSERT_NE(size, nullptr);
    // expand only splits the text into pairs and gives no value when the form is wrong, as for 150
    // without a height.
    const auto pairs = size->expand("150x100");
    ASSERT_TRUE(pairs.has_value());
    // Typed millimetres are the page: no paper's exact size stays behind them.
    EXPECT_EQ(*pairs,
              (SettingPairs{
                  {"width-mm", "150"}, {"height-mm", "100"}, {"paper", ""}, {"page", "custom"}}));
    EXPECT_FALSE(size->expand("150").has_value());
    const Shorthand* paper = findShorthand("--paper");
    ASSERT_NE(paper, nullptr);
    // The paper name is matched without regard to case and passed on in lower case, with its size
    // in whole millimetres.
    EXPECT_EQ(*paper->expand("A4-Landscape"), (SettingPairs{{"width-mm", "297"},
                                                            {"height-mm", "210"},
                                                            {"paper", "a4-landscape"},
                                                            {"page", "custom"}}));
    EXPECT_FALSE(paper->expand("a6").has_value());
    EXPECT_NE(paper->allowed().find("letter"), std::string::npos);
}

}  // namespace
}  // namespace quorlen
