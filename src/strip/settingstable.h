#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "strip/stripsettings.h"

namespace quorlen {

// How a setting's value is written as text; one grammar per kind of value, the same in preset
// files, the kept settings of the window and on the command line.
enum class Grammar {
    Choice,      // one of the row's names (any letter case)
    Number,      // a whole number from lowest to highest
    NumberText,  // a whole number kept as the text its field shows
    YesNo,       // yes or no
    Text,        // any text on one line
    FileName,    // a file's path
    Colour,      // a picker's name, an identifier (clMenuBar), #RRGGBB or $00BBGGRR
    Font,        // FACE[:POINTS][:STYLE][:COLOUR]; the older "Face, 9, bold, clRed" is read too
    Resolution,  // screen, or dots per inch from lowest to highest (the screen's 96 is screen)
    Paper,       // a paper's name, upright or with -landscape, or nothing
    Ratio,       // auto or W:H in whole numbers
};

struct SettingChoice {
    std::string_view name;
    int value;
};

// One setting, declared once: how presets and kept settings name it, the command line's option
// for it, what text it takes, and where the window shows it.
struct SettingRow {
    std::string_view key{};        // in preset files and kept settings
    std::string_view option{};     // the command line's, empty when it has none
    std::string_view alias{};      // a second spelling of the option
    std::string_view metavar{};    // the option's value in help; empty for an option without one
    std::string_view flagValue{};  // the value an option without a value gives
    Grammar grammar = Grammar::Text;
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    std::span<const SettingChoice> choices{};
    // Another setting given the value after "=" whenever the option is given ("add-caption=yes").
    std::string_view implies{};
    std::string_view help{};     // the option's help, without its default
    std::string_view control{};  // the window control that shows it, with caption and hint

    bool showDefault = true;  // help shows the default value after the text

    // Where the value lives in the settings.
    using Field =
        std::variant<int StripSettings::*, bool StripSettings::*, std::string StripSettings::*,
                     Colour StripSettings::*, RasterFont StripSettings::*,
                     PageMode StripSettings::*, PhotoBorder StripSettings::*,
                     PhotoLabel StripSettings::*, LinkStyle StripSettings::*,
                     LabelPlace StripSettings::*, PageArrangement StripSettings::*,
                     PhotoFit StripSettings::*, CellRatio StripSettings::*>;
    Field field{};
};

std::span<const SettingRow> settingRows();
const SettingRow* findSettingByKey(std::string_view key);
// By option or alias ("--border-colour", "--border-color").
const SettingRow* findSettingByOption(std::string_view option);

// What a row takes, for messages and help: "1 to 20", "none, raised, sunken or plain".
std::string allowedValues(const SettingRow& row);

// The value as text, in the grammar's written form.
std::string settingText(const SettingRow& row, const StripSettings& settings);

// Sets one setting from text. Returns false, leaving `settings` as it was, when the text is no
// value of the setting.
bool setSetting(const SettingRow& row, StripSettings& settings, std::string_view text);

// Options that set several settings at once (--size, --paper), declared beside the table.
using SettingPairs = std::vector<std::pair<std::string, std::string>>;
struct Shorthand {
    std::string_view option;
    std::string_view metavar;
    std::string_view help;
    std::string_view afterKey;  // help lists it after this setting's option
    // The settings a value stands for, each then read by its own row; nothing for a text that
    // is no value of the option.
    std::optional<SettingPairs> (*expand)(std::string_view text);
    // What the option takes, for messages.
    std::string (*allowed)();
};
std::span<const Shorthand> shorthands();
const Shorthand* findShorthand(std::string_view option);

// Colours and fonts as the grammar reads them, for the window and the tests.
std::optional<Colour> readColourText(std::string_view text);
std::optional<RasterFont> readFontText(std::string_view text, RasterFont base);
std::string fontText(const RasterFont& font);
// A font's colour as the font grammar writes it: "auto" for the colour chosen by background.
std::string fontColourText(const RasterFont& font);
// The style words of a font ("bold italic"); empty for the regular style.
std::string fontStyleText(const RasterFont& font);

// Names as a sentence lists them: "a", "a or b", "a, b or c" with `conjunction` "or".
std::string namesInWords(std::span<const std::string_view> names, std::string_view conjunction);

// Font sizes in points, everywhere a font is typed.
inline constexpr std::int32_t kSmallestFontPoints = 1;
inline constexpr std::int32_t kLargestFontPoints = 1000;

}  // namespace quorlen
