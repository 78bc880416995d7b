/*
 * Drives the reading, writing and explaining of strip settings from one table: a row of kRows ties
 * a preset key, and often a command-line option, to a control, a StripSettings member and a
 * grammar. setSetting and settingText switch on that grammar to turn text into the member's value
 * and back, and allowedValues words what the grammar takes for messages. A shorthand is no setting
 * of its own but expands into key and text pairs for several rows. A row's grammar must suit its
 * member's type, and a new grammar needs a case in all three switches.
 */
#include "strip/settingstable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <type_traits>

#include "strip/papers.h"
#include "strip/units.h"

namespace quorlen {
namespace {

using S = StripSettings;
using G = Grammar;

// Goes through unsigned char because std::tolower is undefined for the negative values a plain
// char can have in UTF-8 text.
std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Each choice pairs the word that presets and options hold with the enumerator as an int, so that
// one SettingChoice type serves different enumerations. After a word is changed, presets that hold
// the old one no longer read.
constexpr std::array<SettingChoice, 4> kPageModes{{{"a4-landscape", int(PageMode::A4Landscape)},
                                                   {"a4-portrait", int(PageMode::A4Portrait)},
                                                   {"custom", int(PageMode::Custom)},
                                                   {"single", int(PageMode::Single)}}};
constexpr std::array<SettingChoice, 4> kBorders{{{"none", int(PhotoBorder::None)},
                                                 {"raised", int(PhotoBorder::Raised)},
                                                 {"sunken", int(PhotoBorder::Sunken)},
                                                 {"plain", int(PhotoBorder::Plain)}}};
// The label-template row names the word "template" in its implies text, so the two must stay the
// same.
constexpr std::array<SettingChoice, 5> kLabels{{{"nothing", int(PhotoLabel::Nothing)},
                                                {"serial", int(PhotoLabel::Serial)},
                                                {"filename", int(PhotoLabel::FileName)},
                                                {"date", int(PhotoLabel::DateTaken)},
                                                {"template", int(PhotoLabel::Template)}}};
constexpr std::array<SettingChoice, 3> kLabelPlaces{{{"on", int(LabelPlace::On)},
                                                     {"under", int(LabelPlace::Under)},
                                                     {"band", int(LabelPlace::Band)}}};
constexpr std::array<SettingChoice, 3> kLinkStyles{{{"name", int(LinkStyle::FileName)},
                                                    {"relative", int(LinkStyle::Relative)},
                                                    {"absolute", int(LinkStyle::Absolute)}}};
constexpr std::array<SettingChoice, 3> kArrangements{
    {{"grid", int(PageArrangement::Grid)},
     {"aspect", int(PageArrangement::Aspect)},
     {"justified", int(PageArrangement::Justified)}}};
constexpr std::array<SettingChoice, 2> kFits{
    {{"fit", int(PhotoFit::Fit)}, {"fill", int(PhotoFit::Fill)}}};
// Built from kFilterNames so that a choice's value is the filter's index there: "Bell" stands
// fourth and gets 3. A filter added to that list appears here without further work.
constexpr auto kFilters = [] {
    std::array<SettingChoice, kFilterNames.size()> choices{};
    for (std::size_t i = 0; i < kFilterNames.size(); ++i) {
        choices[i] = {kFilterNames[i], static_cast<int>(i)};
    }
    return choices;
}();

// The largest custom page side typed, in millimetres; a page that large is refused later, by
// the pixels it would need.
constexpr std::int32_t kLargestPageMm = 100000;
constexpr std::int32_t kLargestMarginMm = 1000;

// Rows in the order presets list them. Options without a value of their own set `flagValue`.
const std::array<SettingRow, 38> kRows{{
    {.key = "page",
     .option = "--page",
     .metavar = "MODE",
     .grammar = G::Choice,
     .choices = kPageModes,
     .help = "the page size",
     .control = "LBtn",
     .field = &S::mode},
    {.key = "width-mm",
     .grammar = G::Number,
     .lowest = 0,
     .highest = kLargestPageMm,
     .control = "S7",
     .field = &S::customWidthMm},
    {.key = "height-mm",
     .grammar = G::Number,
     .lowest = 0,
     .highest = kLargestPageMm,
     .control = "S8",
     .field = &S::customHeightMm},
    // The paper that filled in the custom page's millimetres: while they are still its own, the
    // page has the paper's exact size for print (Letter is 215.9 x 279.4 mm, not 216 x 279).
    {.key = "paper", .grammar = G::Paper, .control = "PaperButton", .field = &S::paper},
    {.key = "margin",
     .option = "--margin",
     .metavar = "MM",
     .grammar = G::Number,
     .lowest = 0,
     .highest = kLargestMarginMm,
     .help = "a margin in millimetres inside the paper's edges that the cells, caption, page "
             "number and watermark keep clear of, for printers that cannot print to the edge",
     .control = "Margin",
     .field = &S::marginMm},
    {.key = "columns",
     .option = "--columns",
     .metavar = "N",
     .grammar = G::NumberText,
     .help = "columns across the page",
     .control = "SpinEdit1",
     .field = &S::columnsText},
    {.key = "cell",
     .option = "--cell",
     .metavar = "N",
     .grammar = G::NumberText,
     .help = "cell size in pixels for single pages",
     .control = "SpinEdit2",
     .field = &S::cellText},
    {.key = "spacer",
     .option = "--spacer",
     .metavar = "N",
     .grammar = G::Number,
     .lowest = 1,
     .highest = 20,
     .help = "space between photographs",
     .control = "SpinEdit3",
     .field = &S::spacer},
    {.key = "single-row",
     .option = "--single-row",
     .flagValue = "yes",
     .grammar = G::YesNo,
     .help = "single pages hold one row",
     .control = "singrow",
     .showDefault = false,
     .field = &S::singleRow},
    {.key = "layout",
     .option = "--layout",
     .metavar = "KIND",
     .grammar = G::Choice,
     .choices = kArrangements,
     .help = "how the photographs are arranged: grid (square cells), aspect (cells of one "
             "ratio, see --cell-ratio) or justified (rows filled from margin to margin, every "
             "photograph whole)",
     .control = "LayoutKind",
     .field = &S::arrangement},
    {.key = "cell-ratio",
     .option = "--cell-ratio",
     .metavar = "RATIO",
     .grammar = G::Ratio,
     .lowest = 1,
     .highest = kLargestCellRatioSide,
     .help = "the width to height of aspect cells, such as 3:2, 4:3, 1:1 or a film frame's 65:24; "
             "auto takes the run's most common one",
     .control = "CellRatio",
     .field = &S::cellRatio},
    {.key = "fit",
     .option = "--fit",
     .metavar = "HOW",
     .grammar = G::Choice,
     .choices = kFits,
     .help = "each photograph fitted whole inside its grid or aspect cell, or filling it, "
             "cropped about its centre",
     .control = "PhotoFit",
     .field = &S::fit},
    {.key = "background",
     .option = "--background",
     .metavar = "COLOUR",
     .grammar = G::Colour,
     .help = "background colour",
     .control = "BackColor",
     .field = &S::backColour},
    {.key = "tile", .grammar = G::YesNo, .control = "DoTile", .field = &S::doTile},
    {.key = "tile-file",
     .option = "--tile",
     .metavar = "FILE",
     .grammar = G::FileName,
     .implies = "tile=yes",
     .help = "background picture, tiled",
     .control = "TileFile",
     .showDefault = false,
     .field = &S::tileFile},
    {.key = "border",
     .option = "--border",
     .metavar = "KIND",
     .grammar = G::Choice,
     .choices = kBorders,
     .help = "frame around each photograph",
     .control = "NBorder",
     .field = &S::border},
    {.key = "border-colour",
     .option = "--border-colour",
     .alias = "--border-color",
     .metavar = "COLOUR",
     .grammar = G::Colour,
     .help = "plain border colour",
     .control = "BordColor",
     .field = &S::borderColour},
    {.key = "label",
     .option = "--label",
     .metavar = "KIND",
     .grammar = G::Choice,
     .choices = kLabels,
     .help = "text on each photograph (date: the date taken; template: --label-template)",
     .control = "T3",
     .field = &S::label},
    {.key = "label-template",
     .option = "--label-template",
     .metavar = "TEXT",
     .grammar = G::Text,
     .implies = "label=template",
     .help = "each photograph's label with fields in braces, such as {stem}, {date:%d %b}, "
             "{camera}, {exposure}, {aperture}, {iso}, {focal}, {title}, {rating}, {colour} or "
             "{keywords}; \\n starts a second line",
     .control = "LabelTemplate",
     .field = &S::labelTemplate},
    {.key = "show-rating",
     .option = "--show-rating",
     .flagValue = "yes",
     .grammar = G::YesNo,
     .help = "stars for each photograph's rating under its label; a rejected photograph is "
             "marked and faded",
     .control = "ShowRating",
     .showDefault = false,
     .field = &S::showRating},
    {.key = "show-colour-label",
     .option = "--show-colour-label",
     .alias = "--show-color-label",
     .flagValue = "yes",
     .grammar = G::YesNo,
     .help = "each photograph's colour labels as swatches in its top right corner",
     .control = "ShowColourLabel",
     .showDefault = false,
     .field = &S::showColourLabel},
    {.key = "label-place",
     .option = "--label-place",
     .metavar = "PLACE",
     .grammar = G::Choice,
     .choices = kLabelPlaces,
     .help = "where each photograph's label goes: on its lower edge, under it in its cell (the "
             "photograph made smaller to leave room for the label's lines) or on a translucent "
             "band across its foot",
     .control = "LabelPlace",
     .field = &S::labelPlace},
    {.key = "text-font",
     .option = "--text-font",
     .metavar = "FONT",
     .grammar = G::Font,
     .help = "label, page number and watermark font",
     .control = "FontPix",
     .field = &S::textFont},
    {.key = "caption-font",
     .option = "--caption-font",
     .metavar = "FONT",
     .grammar = G::Font,
     .help = "caption font",
     .control = "Loadfile",
     .field = &S::captionFont},
    {.key = "add-caption", .grammar = G::YesNo, .control = "AddCap", .field = &S::addCaption},
    {.key = "caption",
     .option = "--caption",
     .metavar = "TEXT",
     .grammar = G::Text,
     .implies = "add-caption=yes",
     .help = "a caption at the top of each page",
     .control = "Edit1",
     .showDefault = false,
     .field = &S::caption},
    {.key = "film",
     .option = "--film",
     .metavar = "TEXT",
     .grammar = G::Text,
     .help = "the roll's film, for a caption's {film} (and its {iso} when the photographs "
             "record none), such as \"Portra 400\"",
     .control = "Film",
     .showDefault = false,
     .field = &S::film},
    {.key = "page-number",
     .option = "--page-number",
     .flagValue = "yes",
     .grammar = G::YesNo,
     .help = "number the pages",
     .control = "PageNum",
     .showDefault = false,
     .field = &S::pageNumber},
    {.key = "sharpen",
     .option = "--sharpen",
     .flagValue = "yes",
     .grammar = G::YesNo,
     .help = "sharpen each page",
     .control = "Sharpit",
     .showDefault = false,
     .field = &S::sharpen},
    {.key = "filter",
     .option = "--filter",
     .metavar = "NAME",
     .grammar = G::Choice,
     .choices = kFilters,
     .help = "resampling filter",
     .control = "Filters",
     .field = &S::filter},
    {.key = "resolution",
     .option = "--dpi",
     .metavar = "N",
     .grammar = G::Resolution,
     .lowest = kLowestPrintResolution,
     .highest = kHighestPrintResolution,
     .help = "resolution of the pages; screen (or 96) gives a screen's pixels at 96 an inch, "
             "any other pages for print with texts, frames and spaces scaled to it",
     .control = "Resolution",
     .field = &S::resolution},
    {.key = "relative-links",
     .option = "--relative-links",
     .flagValue = "yes",
     .grammar = G::YesNo,
     .help = "PDF links relative to the PDF's folder, for sheets shared together with the "
             "photographs",
     .control = "RelativeLinks",
     .showDefault = false,
     .field = &S::relativeLinks},
    {.key = "map-links",
     .option = "--map-links",
     .metavar = "STYLE",
     .grammar = G::Choice,
     .choices = kLinkStyles,
     .help = "how image maps link to the photographs, by file name (for maps beside them), "
             "by path from the map's folder or by file address",
     .control = "MapLinks",
     .field = &S::mapLinks},
    {.key = "upright",
     .option = "--no-auto-orient",
     .flagValue = "no",
     .grammar = G::YesNo,
     .help = "place photographs as their pixels lie, not upright",
     .control = "Upright",
     .showDefault = false,
     .field = &S::upright},
    {.key = "recursive",
     .option = "--recursive",
     .flagValue = "yes",
     .grammar = G::YesNo,
     .help = "folders with their subfolders at any depth, folder by folder in name order",
     .control = "Subfolders1",
     .showDefault = false,
     .field = &S::recursive},
    {.key = "copy", .grammar = G::YesNo, .control = "Copyit", .field = &S::copyToClipboard},
    {.key = "view-in-window", .grammar = G::YesNo, .control = "LocView", .field = &S::viewInWindow},
    {.key = "image-map", .grammar = G::YesNo, .control = "Mapit", .field = &S::writeImageMap},
}};

// expand returns nothing when the argument cannot be split or is no known paper. It does not judge
// the millimetres of --size; they still have to pass setSetting for their own rows.
const std::array<Shorthand, 2> kShorthands{{
    {.option = "--size",
     .metavar = "WxH",
     .help = "custom page size, sets --page custom (210x148)",
     .afterKey = "page",
     .expand = [](std::string_view text) -> std::optional<SettingPairs> {
         // Splits at the first small x: "210x148" gives 210 and 148, "210X148" gives nothing.
         // "210x" and "10x20x30" pass here with the heights "" and "20x30", which the height-mm
         // row refuses as no number.
         const auto x = text.find('x');
         if (x == std::string_view::npos) {
             return std::nullopt;
         }
         // The paper is emptied along with the new sides. A name left from before would still
         // count whenever its rounded millimetres agree with the typed ones, and the page would
         // take that paper's exact size instead.
         return SettingPairs{{"width-mm", std::string(text.substr(0, x))},
                             {"height-mm", std::string(text.substr(x + 1))},
                             {"paper", ""},
                             {"page", "custom"}};
     },
     .allowed =
         [] {
             return "WIDTHxHEIGHT in whole millimetres, each at most " +
                    std::to_string(kLargestPageMm);
         }},
    {.option = "--paper",
     .metavar = "NAME",
     .help = "a paper's size for the custom page, sets --page custom",
     .afterKey = "page",
     .expand = [](std::string_view text) -> std::optional<SettingPairs> {
         const std::string name = lower(text);
         const auto size = paperSize(name);
         if (!size) {
             return std::nullopt;
         }
         // The sides are rounded to whole millimetres: 215.9 by 279.4 gives 216 and 279. The name
         // goes with them because namedPaperSize needs it to find the exact size again.
         return SettingPairs{{"width-mm", std::to_string(size->widthMm())},
                             {"height-mm", std::to_string(size->heightMm())},
                             {"paper", name},
                             {"page", "custom"}};
     },
     .allowed = [] { return paperNames() + ", each also with -landscape"; }},
}};

// Takes the two words in any capitals and nothing else: "true", "on" and "1" give no value, and
// blanks around the word are not removed.
std::optional<bool> readYesNo(std::string_view text) {
    const std::string word = lower(text);
    if (word == "yes") {
        return true;
    }
    if (word == "no") {
        return false;
    }
    return std::nullopt;
}

// Exactly `digits` hexadecimal digits, nothing else (no sign, no 0x).
std::optional<std::uint32_t> hexDigits(std::string_view text, std::size_t digits) {
    // Length and digits are checked first because from_chars stops at the first foreign character
    // and its result is not examined below: "12G456" would pass as 0x12. Callers ask for 6 or 8
    // digits, which fit in 32 bits, so overflow cannot occur.
    if (text.size() != digits || !std::ranges::all_of(text, [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return value;
}

// Both sides are put in small letters, since table words such as "BSpline" have capitals of their
// own. The pointer leads into the row's choices; null means no such word.
const SettingChoice* choiceNamed(const SettingRow& row, std::string_view text) {
    const std::string wanted = lower(text);
    for (const SettingChoice& c : row.choices) {
        if (lower(c.name) == wanted) {
            return &c;
        }
    }
    return nullptr;
}

// One list for both directions: readStyle looks words up here and fontStyleText writes them in
// this order, so a style added here is both read and written.
constexpr std::array<std::pair<std::string_view, bool RasterFont::*>, 4> kStyles{{
    {"bold", &RasterFont::bold},
    {"italic", &RasterFont::italic},
    {"underline", &RasterFont::underline},
    {"strikeout", &RasterFont::strikeOut},
}};

// Style words separated by blanks or "+"; "regular" alone for none.
bool readStyle(std::string_view text, RasterFont& font) {
    // The flags are set on a copy that replaces the font only at the end, so "bold wavy" returns
    // false and leaves the font as it was. They are cleared first because the words give the whole
    // style and do not add to the old one.
    RasterFont styled = font;
    for (const auto& [word, flag] : kStyles) {
        styled.*flag = false;
    }
    bool any = false;
    while (!text.empty()) {
        const auto end = text.find_first_of(" +");
        const std::string word = lower(text.substr(0, end));
        // The test for npos matters: npos + 1 wraps to 0, so after the last word nothing would be
        // removed and the loop would never end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Neighbouring separators leave empty words between them: "bold + italic" yields bold, two
        // empty words and italic.
        if (word.empty()) {
            continue;
        }
        // Sets no flag but counts as a word, so that "regular" by itself succeeds and hands over
        // the cleared flags.
        if (word == "regular") {
            any = true;
            continue;
        }
        const auto it = std::ranges::find(kStyles, word, [](const auto& s) { return s.first; });
        if (it == kStyles.end()) {
            return false;
        }
        styled.*(it->second) = true;
        any = true;
    }
    if (any) {
        font = styled;
    }
    return any;
}

// Both limits are allowed sizes. A size outside them is refused, not moved to the nearest limit.
std::optional<std::int32_t> fontPoints(std::string_view text) {
    const auto points = parseInt32(text);
    if (!points || *points < kSmallestFontPoints || *points > kLargestFontPoints) {
        return std::nullopt;
    }
    return points;
}

// A font's colour: any colour, or auto for black or white by what the text is drawn on.
std::optional<Colour> fontColour(std::string_view text) {
    // The word gives the marker kColourByBackground, which fontColourText writes back as the same
    // word.
    if (lower(text) == "auto") {
        return kColourByBackground;
    }
    return readColourText(text);
}

// The form older preset files hold: "face, points, style words, colour".
std::optional<RasterFont> readStoredFont(std::string_view text, RasterFont font) {
    // Cuts at each comma followed by a blank and keeps empty pieces, as the style may be empty:
    // "Arial, 9, , clRed" gives four pieces, the third empty.
    std::vector<std::string_view> pieces;
    while (true) {
        const auto comma = text.find(", ");
        pieces.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 2);
    }
    // A face with a colon could not be written back in the newer form.
    if (pieces.size() != 4 || pieces[0].empty() || pieces[0].find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto points = fontPoints(pieces[1]);
    const auto colour = fontColour(pieces[3]);
    // An empty style is let through because readStyle would return false for it; it is read as
    // regular below. In this form a missing style means plain, whereas an empty part of the colon
    // form keeps the font's style.
    if (!points || !colour || (!pieces[2].empty() && !readStyle(pieces[2], font))) {
        return std::nullopt;
    }
    if (pieces[2].empty()) {
        readStyle("regular", font);
    }
    font.face = std::string(pieces[0]);
    font.setSize(*points);
    font.colour = *colour;
    return font;
}

// The grammar decides which T is asked for, and std::get throws std::bad_variant_access if the
// row's member has another type. Number and Resolution need an int member, YesNo a bool, Colour a
// Colour, Font a RasterFont, Ratio a CellRatio, and NumberText, Text, FileName and Paper a
// std::string.
template <typename T>
T& at(StripSettings& s, const SettingRow::Field& field) {
    return s.*std::get<T StripSettings::*>(field);
}
template <typename T>
const T& at(const StripSettings& s, const SettingRow::Field& field) {
    return s.*std::get<T StripSettings::*>(field);
}

// A choice's value of whichever enumeration or number the field holds.
int choiceValue(const StripSettings& s, const SettingRow::Field& field) {
    // Choice rows have members of different enumerations, so the visitor works out the type
    // instead of being told it. The branch is decided at compile time for each type; a member that
    // is neither an enumeration nor an int gives -1.
    return std::visit(
        [&s](auto member) {
            using T = std::remove_cvref_t<decltype(s.*member)>;
            if constexpr (std::is_enum_v<T> || std::is_same_v<T, int>) {
                return static_cast<int>(s.*member);
            }
            return -1;
        },
        field);
}
// Casts without checking the value, so it must come from the row's own choices, as it does in
// setSetting. A member of another type is left unchanged without a sign of failure.
void setChoiceValue(StripSettings& s, const SettingRow::Field& field, int value) {
    std::visit(
        [&s, value](auto member) {
            using T = std::remove_cvref_t<decltype(s.*member)>;
            if constexpr (std::is_enum_v<T> || std::is_same_v<T, int>) {
                s.*member = static_cast<T>(value);
            }
        },
        field);
}

std::string joinedChoices(std::span<const SettingChoice> choices) {
    std::vector<std::string_view> names;
    for (const SettingChoice& choice : choices) {
        names.push_back(choice.name);
    }
    return namesInWords(names, "or");
}

}  // namespace

std::span<const SettingRow> settingRows() {
    return kRows;
}

// Keys are compared exactly, capitals included, unlike the words of a choice. Null means the key
// is no setting.
const SettingRow* findSettingByKey(std::string_view key) {
    const auto it = std::ranges::find(kRows, key, &SettingRow::key);
    return it == kRows.end() ? nullptr : &*it;
}

const SettingRow* findSettingByOption(std::string_view option) {
    // A row without an alias holds an empty text there, so an empty argument would otherwise match
    // the first row, page.
    if (option.empty()) {
        return nullptr;
    }
    const auto it = std::ranges::find_if(
        kRows, [option](const SettingRow& r) { return r.option == option || r.alias == option; });
    return it == kRows.end() ? nullptr : &*it;
}

std::span<const Shorthand> shorthands() {
    return kShorthands;
}

// The shorthands are not in kRows, so findSettingByOption does not find "--size" or "--paper"; a
// caller has to ask both functions.
const Shorthand* findShorthand(std::string_view option) {
    const auto it = std::ranges::find(kShorthands, option, &Shorthand::option);
    return it == kShorthands.end() ? nullptr : &*it;
}

// Tries an identifier first, then the pickers' names in any capitals, then hexadecimal digits, and
// returns the first that fits.
std::optional<Colour> readColourText(std::string_view text) {
    if (auto ident = IdentToColor(text)) {
        return ident;
    }
    for (const auto& named : standardPickerColours()) {
        if (lower(named.name) == lower(text)) {
            return named.colour;
        }
    }
    if (text.starts_with('#')) {
        // Red is in the highest of the three bytes, and the casts drop what lies above each byte.
        // "#FF8000" shifts to 0xFF, 0xFF80 and 0xFF8000, which leave 255, 128 and 0.
        if (const auto rgb = hexDigits(text.substr(1), 6)) {
            return Colour::fromRgb(static_cast<std::uint8_t>(*rgb >> 16),
                                   static_cast<std::uint8_t>(*rgb >> 8),
                                   static_cast<std::uint8_t>(*rgb));
        }
    } else if (text.starts_with('$')) {
        // All eight digits go into Colour as they stand. The order is the reverse of the # form,
        // with red in the lowest byte: "$000000FF" is red.
        if (const auto value = hexDigits(text.substr(1), 8)) {
            return Colour(*value);
        }
    }
    return std::nullopt;
}

// The font passed in supplies what the text leaves out. "Courier" alone changes only the face,
// "Courier:12" the size too, and "Courier::bold" sets the style but keeps size and colour. It is a
// copy, so a refused text leaves the caller's font alone.
std::optional<RasterFont> readFontText(std::string_view text, RasterFont font) {
    // A comma and a blank mark the older form, so a face name that contains the two together
    // cannot be given in the newer one.
    if (text.find(", ") != std::string_view::npos) {
        return readStoredFont(text, font);
    }
    std::vector<std::string_view> parts;
    while (true) {
        const auto colon = text.find(':');
        parts.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) {
            break;
        }
        text.remove_prefix(colon + 1);
    }
    if (parts.front().empty() || parts.size() > 4) {
        return std::nullopt;
    }
    font.face = std::string(parts.front());
    // An empty part keeps what the font had; after the points a style and a colour, each known
    // by what it says.
    if (parts.size() > 1 && !parts[1].empty()) {
        const auto points = fontPoints(parts[1]);
        if (!points) {
            return std::nullopt;
        }
        font.setSize(*points);
    }
    for (std::size_t i = 2; i < parts.size(); ++i) {
        if (parts[i].empty()) {
            continue;
        }
        // The colour is tried before the style, so "Arial:9:bold:red" and "Arial:9:red:bold" are
        // both read, and a part that is neither refuses the whole text. Two style parts do not add
        // up, since readStyle clears the flags: "Arial:9:bold:italic" is italic only, while the
        // single part "bold italic" gives both.
        if (const auto colour = fontColour(parts[i])) {
            font.colour = *colour;
        } else if (!readStyle(parts[i], font)) {
            return std::nullopt;
        }
    }
    return font;
}

// Puts one blank between the words, a form readStyle takes, and gives an empty text for a font
// with none of the styles.
std::string fontStyleText(const RasterFont& font) {
    std::string style;
    for (const auto& [word, flag] : kStyles) {
        if (font.*flag) {
            if (!style.empty()) {
                style += ' ';
            }
            style += word;
        }
    }
    return style;
}

// The marker for black or white by background is caught before ColorToString and written as the
// word fontColour reads.
std::string fontColourText(const RasterFont& font) {
    return font.colour == kColourByBackground ? std::string("auto") : ColorToString(font.colour);
}

// All four parts are written, so that the text does not depend on the font it is later read over.
// That is why a plain style becomes "regular": an empty part would keep the other font's style.
std::string fontText(const RasterFont& font) {
    const std::string style = fontStyleText(font);
    return font.face + ":" + std::to_string(font.size()) + ":" +
           (style.empty() ? "regular" : style) + ":" + fontColourText(font);
}

std::string allowedValues(const SettingRow& row) {
    // Used by the number, resolution and ratio cases; for the spacer row it is "1 to 20".
    const std::string range = std::to_string(row.lowest) + " to " + std::to_string(row.highest);
    switch (row.grammar) {
        case G::Choice:
            return joinedChoices(row.choices);
        case G::Number:
            return range;
        case G::NumberText:
            return "a whole number";
        case G::YesNo:
            return "yes or no";
        case G::Text:
        case G::FileName:
            return "any text";
        case G::Colour:
            return "a name (Black, Red, Sky blue, ...), an identifier (clMenuBar, ...), #RRGGBB "
                   "or $00BBGGRR";
        case G::Font:
            return "FACE[:POINTS][:STYLE][:COLOUR], with " + std::to_string(kSmallestFontPoints) +
                   " to " + std::to_string(kLargestFontPoints) +
                   " points, the style regular or words of bold, italic, underline and "
                   "strikeout, and the colour a colour or auto (black or white by background)";
        case G::Resolution:
            return "screen or " + range + " dots per inch";
        case G::Paper:
            return paperNames() + ", each also with -landscape, or nothing";
        case G::Ratio:
            return "auto or W:H with W and H whole numbers from " + range + ", neither more than " +
                   std::to_string(kLongestCellRatio) + " times the other";
    }
    return {};
}

std::string settingText(const SettingRow& row, const StripSettings& s) {
    switch (row.grammar) {
        case G::Choice: {
            // The first choice with the member's value gives the word. If none has it, the default
            // settings are asked in the same way, which relies on the default being among the
            // choices: a row whose default is not in its table would recurse without end.
            const int value = choiceValue(s, row.field);
            for (const SettingChoice& c : row.choices) {
                if (c.value == value) {
                    return std::string(c.name);
                }
            }
            // A typed filter name that matches no filter is kept as the default's.
            return settingText(row, StripSettings{});
        }
        case G::Number:
            return std::to_string(at<int>(s, row.field));
        case G::NumberText:
        case G::Text:
        case G::FileName:
        case G::Paper:
            return at<std::string>(s, row.field);
        case G::YesNo:
            return at<bool>(s, row.field) ? "yes" : "no";
        case G::Colour:
            return ColorToString(at<Colour>(s, row.field));
        case G::Font:
            return fontText(at<RasterFont>(s, row.field));
        case G::Resolution: {
            // 0 stands for screen pixels. setSetting stores it for "screen" and for 96 alike, so a
            // typed 96 is written back as "screen".
            const int dpi = at<int>(s, row.field);
            return dpi > 0 ? std::to_string(dpi) : std::string("screen");
        }
        case G::Ratio:
            return cellRatioText(at<CellRatio>(s, row.field));
    }
    return {};
}

// Returns false for a text the grammar does not take and then leaves the settings untouched, so a
// caller can report the error or keep the old value. Only the row's own member is set; what its
// implies text names is not applied here.
bool setSetting(const SettingRow& row, StripSettings& s, std::string_view text) {
    switch (row.grammar) {
        case G::Choice:
            if (const SettingChoice* c = choiceNamed(row, text)) {
                setChoiceValue(s, row.field, c->value);
                return true;
            }
            return false;
        case G::Number:
            // A number outside the row's range is refused, not clamped: the spacer takes 1 and 20
            // but not 21.
            if (const auto v = parseInt32(text); v && *v >= row.lowest && *v <= row.highest) {
                at<int>(s, row.field) = *v;
                return true;
            }
            return false;
        case G::NumberText:
            // The member is a string, and the number is written into it anew: "+05" is stored as
            // "5". No range is checked, so 0 and negative numbers pass.
            if (const auto v = parseInt32(text)) {
                at<std::string>(s, row.field) = std::to_string(*v);
                return true;
            }
            return false;
        case G::Text:
        case G::FileName:
            at<std::string>(s, row.field) = std::string(text);
            return true;
        case G::YesNo:
            if (const auto v = readYesNo(text)) {
                at<bool>(s, row.field) = *v;
                return true;
            }
            return false;
        case G::Colour:
            if (const auto v = readColourText(text)) {
                at<Colour>(s, row.field) = *v;
                return true;
            }
            return false;
        case G::Font:
            if (auto v = readFontText(text, at<RasterFont>(s, row.field))) {
                at<RasterFont>(s, row.field) = std::move(*v);
                return true;
            }
            return false;
        case G::Resolution: {
            if (lower(text) == "screen") {
                at<int>(s, row.field) = 0;
                return true;
            }
            const auto v = parseInt32(text);
            if (!v || *v < row.lowest || *v > row.highest) {
                return false;
            }
            // The number has already passed the row's range when it is compared with the screen's
            // 96. That one is stored as 0, like the word "screen", so that screen pixels have a
            // single stored form.
            at<int>(s, row.field) = *v == kScreenPixelsPerInch ? 0 : *v;
            return true;
        }
        case G::Paper: {
            std::string name = lower(text);
            // An empty text is allowed and means that no paper is named, as --size sets it; any
            // other must be a name paperSize knows.
            if (!name.empty() && !paperSize(name)) {
                return false;
            }
            at<std::string>(s, row.field) = std::move(name);
            return true;
        }
        case G::Ratio:
            // The row's lowest and highest are not consulted in this case, though allowedValues
            // prints them, so they must agree with what readCellRatio accepts.
            if (const auto v = readCellRatio(text)) {
                at<CellRatio>(s, row.field) = *v;
                return true;
            }
            return false;
    }
    return false;
}

// The conjunction stands before the last name, with no comma: "a", "a or b", "a, b or c". No names
// give an empty text.
std::string namesInWords(std::span<const std::string_view> names, std::string_view conjunction) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0 && i + 1 == names.size()) {
            text += ' ';
            text += conjunction;
            text += ' ';
        } else if (i > 0) {
            text += ", ";
        }
        text += names[i];
    }
    return text;
}

}  // namespace quorlen
