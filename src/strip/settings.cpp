/*
 * Holds the main window's fixed data, the controls with their starting texts, captions and hints
 * and the pickers' colours, and the rules that turn field text into numbers and back. The tables
 * are compile-time constants, so the spans and pointers handed out stay valid for the whole run.
 * Number reading goes through parseInt32, which reports failure; SpinRule::read and readIntField
 * then put their own fallback in its place. Reading does not apply a field's bounds: that is
 * SpinRule::clamp, a separate call.
 */
#include "strip/settings.h"

#include <QtGlobal>  // marks the window's texts for the translators' tools
#include <algorithm>
#include <charconv>
#include <limits>

namespace quorlen {
namespace {

// Shared by the four border choices so that they show one hint. QT_TRANSLATE_NOOP only marks a
// literal for extraction and leaves its text as it is, so the untranslated words are held here.
constexpr std::string_view kBorderHint =
    QT_TRANSLATE_NOOP("TForm1", "Border around each photo image");

// Entries are found by name, so a changed name must also change in the settings table's rows that
// refer to it. Among the page buttons, the borders and the label choices exactly one entry starts
// "on". Several defaults also stand as constants in the header (columns 5, spacer 6, custom page
// 210 by 148, filter WinStretch at index 7), and the two must be changed together. The array's
// size must equal the number of rows: too small does not compile, too large leaves entries with an
// empty name.
constexpr std::array<ControlInfo, 49> kValueControls{{
    {"SBtn", "off", QT_TRANSLATE_NOOP("TForm1", "Single"),
     QT_TRANSLATE_NOOP("TForm1", "Set page size according to column/img width settings")},
    {"LBtn", "on", QT_TRANSLATE_NOOP("TForm1", "A4 Landscape"),
     QT_TRANSLATE_NOOP("TForm1", "Set page size to A4 Landscape")},
    {"PBtn", "off", QT_TRANSLATE_NOOP("TForm1", "A4 Portrait"),
     QT_TRANSLATE_NOOP("TForm1", "Set page size to A4 portrait")},
    {"ZBtn", "off", QT_TRANSLATE_NOOP("TForm1", "Set "),
     QT_TRANSLATE_NOOP("TForm1", "Set page size in mm")},
    {"S7", "210", "", QT_TRANSLATE_NOOP("TForm1", "Photo strip width in mm")},
    {"S8", "148", "", QT_TRANSLATE_NOOP("TForm1", "Photo strip height in mm")},
    {"PaperButton", "", "", QT_TRANSLATE_NOOP("TForm1", "Fill in the size of a paper")},
    {"Margin", "0", QT_TRANSLATE_NOOP("TForm1", "Margin"),
     QT_TRANSLATE_NOOP("TForm1",
                       "Millimetres inside the paper's edges kept clear, for printers that cannot "
                       "print to the edge")},
    {"SpinEdit1", "5", QT_TRANSLATE_NOOP("TForm1", "Columns"),
     QT_TRANSLATE_NOOP("TForm1", "Columns across the page")},
    {"SpinEdit2", "0", QT_TRANSLATE_NOOP("TForm1", "Img Size"),
     QT_TRANSLATE_NOOP("TForm1", "Max size of each photo image")},
    {"SpinEdit3", "6", QT_TRANSLATE_NOOP("TForm1", "Spacer"),
     QT_TRANSLATE_NOOP("TForm1", "Space between images")},
    {"singrow", "off", QT_TRANSLATE_NOOP("TForm1", "Single"),
     QT_TRANSLATE_NOOP("TForm1", "Force a single row (single image only)")},
    {"LayoutKind", "Grid", QT_TRANSLATE_NOOP("TForm1", "Layout"),
     QT_TRANSLATE_NOOP("TForm1",
                       "Square cells, cells of one ratio, or rows filled edge to edge with every "
                       "photograph whole")},
    {"CellRatio", "Auto", QT_TRANSLATE_NOOP("TForm1", "Cells"),
     QT_TRANSLATE_NOOP("TForm1",
                       "The width to height of the cells of an aspect layout; Auto takes the "
                       "photographs' most common one")},
    {"PhotoFit", "off", QT_TRANSLATE_NOOP("TForm1", "Fill"),
     QT_TRANSLATE_NOOP("TForm1",
                       "Each photograph fills its cell, cropped about its centre, instead of "
                       "fitting whole inside it")},
    {"AddCap", "off", QT_TRANSLATE_NOOP("TForm1", "Add caption"),
     QT_TRANSLATE_NOOP("TForm1", "Add caption to the top of the page")},
    {"Edit1", "Quorlen", "", QT_TRANSLATE_NOOP("TForm1", "Caption")},
    {"Filters", "WinStretch", QT_TRANSLATE_NOOP("TForm1", "Resampling filter"),
     QT_TRANSLATE_NOOP("TForm1", "Filter used in resizing images")},
    {"Sharpit", "off", QT_TRANSLATE_NOOP("TForm1", "Sharpen after resize"),
     QT_TRANSLATE_NOOP("TForm1", "Sharpen the images after resizing")},
    {"Copyit", "off", QT_TRANSLATE_NOOP("TForm1", "Copy to clipboard"),
     QT_TRANSLATE_NOOP("TForm1", "Automatically copy photo strip when created")},
    {"PageNum", "off", QT_TRANSLATE_NOOP("TForm1", "Add page number"),
     QT_TRANSLATE_NOOP("TForm1", "Add a page number using current text font")},
    {"Upright", "on", QT_TRANSLATE_NOOP("TForm1", "Turn photographs upright"),
     QT_TRANSLATE_NOOP("TForm1", "Turn each photograph as its camera recorded it was held")},
    {"BackColor", "clMenuBar", QT_TRANSLATE_NOOP("TForm1", "Background color"),
     QT_TRANSLATE_NOOP("TForm1", "Photo strip background color")},
    {"DoTile", "off", QT_TRANSLATE_NOOP("TForm1", "Add background image"),
     QT_TRANSLATE_NOOP("TForm1", "Add a background image -will be tiled if necessary")},
    {"TileFile", "", "", QT_TRANSLATE_NOOP("TForm1", "Photo strip background image")},
    {"NBorder", "on", "No border", kBorderHint},
    {"RBorder", "off", "Raised border", kBorderHint},
    {"SBorder", "off", "Sunken border", kBorderHint},
    {"PBorder", "off", "Plain border", kBorderHint},
    {"BordColor", "clHotLight", "", QT_TRANSLATE_NOOP("TForm1", "Plain border color ")},
    // The label choices have no hint of their own; they show their group's.
    {"T3", "on", QT_TRANSLATE_NOOP("TForm1", "Nothing"), ""},
    {"T1", "off", QT_TRANSLATE_NOOP("TForm1", "Serial"), ""},
    {"T2", "off", QT_TRANSLATE_NOOP("TForm1", "File name"), ""},
    {"T4", "off", QT_TRANSLATE_NOOP("TForm1", "Date taken"), ""},
    {"T5", "off", QT_TRANSLATE_NOOP("TForm1", "Template"),
     QT_TRANSLATE_NOOP("TForm1", "Label each photograph with the template's fields")},
    {"LabelTemplate", "{stem}\\n{exposure} · {aperture} · {iso}", "",
     QT_TRANSLATE_NOOP(
         "TForm1",
         "Fields in braces: {name} {stem} {folder} {serial} {date} {date:%d %b %Y} "
         "{filedate} {camera} {lens} {exposure} {aperture} {iso} {focal} {width} {height} "
         "{frames} {title} {description} {rating} {colour} {keywords}; \\n starts a "
         "second line")},
    {"ShowRating", "off", QT_TRANSLATE_NOOP("TForm1", "Show rating"),
     QT_TRANSLATE_NOOP("TForm1",
                       "Stars for each photograph's rating under its label; rejected ones "
                       "marked and faded")},
    {"ShowColourLabel", "off", QT_TRANSLATE_NOOP("TForm1", "Show colour label"),
     QT_TRANSLATE_NOOP("TForm1", "A swatch of each photograph's colour labels in its corner")},
    {"LabelPlace", "On photo", QT_TRANSLATE_NOOP("TForm1", "Label place"),
     QT_TRANSLATE_NOOP("TForm1",
                       "Where the label goes: on the photograph's lower edge, under it in its "
                       "cell (the photograph made smaller), or on a translucent band across its "
                       "foot")},
    {"Film", "", QT_TRANSLATE_NOOP("TForm1", "Film"),
     QT_TRANSLATE_NOOP("TForm1",
                       "The roll's film, which a caption names as {film}; its number gives "
                       "{iso} where the photographs record no speed")},
    // Sets the text font's colour to the one chosen by background, and back.
    {"TextColourAuto", "off", QT_TRANSLATE_NOOP("TForm1", "Auto"),
     QT_TRANSLATE_NOOP("TForm1",
                       "Text colour by background: each label and the page number in black or "
                       "white, whichever reads better on what lies under it")},
    {"LocView", "off", "", QT_TRANSLATE_NOOP("TForm1", "Use local viewer to view photo strip")},
    {"Mapit", "off", "", QT_TRANSLATE_NOOP("TForm1", "Create an image map file with the image")},
    {"Resolution", "screen", QT_TRANSLATE_NOOP("TForm1", "Resolution"),
     QT_TRANSLATE_NOOP("TForm1",
                       "Pages as the screen shows them, or for print at this many dots per inch")},
    {"RelativeLinks", "off", QT_TRANSLATE_NOOP("TForm1", "Relative links in PDF"),
     QT_TRANSLATE_NOOP("TForm1",
                       "A saved PDF links the photographs relative to its folder, for "
                       "sheets shared together with them")},
    {"MapLinks", "File name", QT_TRANSLATE_NOOP("TForm1", "Map links"),
     QT_TRANSLATE_NOOP("TForm1", "How a saved image map links to the photographs")},
    // A switch in the list's menu, used by "Add folder...", drops and pastes.
    {"Subfolders1", "off", QT_TRANSLATE_NOOP("TForm1", "Include subfolders"),
     QT_TRANSLATE_NOOP("TForm1",
                       "Folders added, dropped or pasted bring the photographs of their "
                       "subfolders too")},
    // The caption and the text font are chosen with their own "Font" buttons; the caption font
    // changes the page geometry, the text font does not.
    {"Loadfile", "Lucida Sans Unicode", "", ""},
    {"FontPix", "Arial", "", ""},
}};

// findControl searches these after the value controls, so a name used in both tables would find
// only the other entry.
constexpr std::array<ControlInfo, 4> kCountFields{{
    {"S3", "0", QT_TRANSLATE_NOOP("TForm1", "Rows/Page"), ""},
    {"S4", "", QT_TRANSLATE_NOOP("TForm1", "Imgs/Page"), ""},
    {"S5", "", QT_TRANSLATE_NOOP("TForm1", "Pages"), ""},
    {"S6", "", "", QT_TRANSLATE_NOOP("TForm1", "Number of files to process")},
}};

// The order is the one the pickers list, so a colour added in the middle shifts the positions
// after it. readColourText accepts these names too, so a renamed colour is no longer read by its
// old name.
constexpr std::array<NamedColour, 20> kPickerColours{{
    {"Black", Colour::fromRgb(0, 0, 0)},
    {"Maroon", Colour::fromRgb(128, 0, 0)},
    {"Green", Colour::fromRgb(0, 128, 0)},
    {"Olive green", Colour::fromRgb(128, 128, 0)},
    {"Navy blue", Colour::fromRgb(0, 0, 128)},
    {"Purple", Colour::fromRgb(128, 0, 128)},
    {"Teal", Colour::fromRgb(0, 128, 128)},
    {"Gray", Colour::fromRgb(128, 128, 128)},
    {"Silver", Colour::fromRgb(192, 192, 192)},
    {"Red", Colour::fromRgb(255, 0, 0)},
    {"Lime", Colour::fromRgb(0, 255, 0)},
    {"Yellow", Colour::fromRgb(255, 255, 0)},
    {"Blue", Colour::fromRgb(0, 0, 255)},
    {"Fuchsia", Colour::fromRgb(255, 0, 255)},
    {"Aqua", Colour::fromRgb(0, 255, 255)},
    {"White", Colour::fromRgb(255, 255, 255)},
    {"Money green", Colour::fromRgb(192, 220, 192)},
    {"Sky blue", Colour::fromRgb(166, 202, 240)},
    {"Cream", Colour::fromRgb(255, 251, 240)},
    {"Medium gray", Colour::fromRgb(160, 160, 164)},
}};

// Line breaks are not blanks here, so parseInt32 refuses a 5 followed by a newline.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::span<const ControlInfo> valueControls() {
    return kValueControls;
}
std::span<const ControlInfo> countFields() {
    return kCountFields;
}

// Compares names exactly, capitals included, and returns null when neither table has the name. The
// pointer leads into a static table, so the caller does not free it.
const ControlInfo* findControl(std::string_view name) {
    auto byName = [name](const ControlInfo& c) { return c.name == name; };
    if (auto it = std::ranges::find_if(kValueControls, byName); it != kValueControls.end()) {
        return &*it;
    }
    if (auto it = std::ranges::find_if(kCountFields, byName); it != kCountFields.end()) {
        return &*it;
    }
    return nullptr;
}

// Strips blanks from both ends, takes off a leading plus and lets std::from_chars read the rest,
// which must be used up to its last character. So " +12 " gives 12, while "12a", "1 2", "+ 5" and
// an empty text give nothing.
std::optional<std::int32_t> parseInt32(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    // std::from_chars reads a minus but not a plus, so the plus is removed by hand. Once it is
    // gone "+-5" would look like a valid "-5", hence the second test; "++5" fails on its own.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number beyond 32 bits, such as 2147483648, comes back with an error code and counts as
    // unreadable; it is not cut down to the largest value. The comparison with the end catches
    // trailing characters, which from_chars leaves unread without an error.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Returns a readable number even when it lies outside the bounds: with kSpacerRule "50" reads 50
// and an empty text reads 1. A caller that needs the value in range passes it on to clamp, which
// makes 20 of that 50.
std::int32_t SpinRule::read(std::string_view text) const {
    return parseInt32(text).value_or(emptyValue);
}

// Each bound applies only if it is set, so the columns and cell rules return the value unchanged.
// The lower bound comes first, so the upper one would win if the two ever crossed.
std::int32_t SpinRule::clamp(std::int32_t value) const {
    if (lower) {
        value = std::max(value, *lower);
    }
    return upper ? std::min(value, *upper) : value;
}

// An empty text, an unreadable one, a number too large and a typed 0 all give 0, and the caller
// cannot tell them apart. Negative numbers pass through.
std::int32_t readIntField(std::string_view text) {
    return parseInt32(text).value_or(0);
}

// With zeroShowsEmpty a 0 becomes an empty text, which readIntField turns back into 0, so the
// value survives the round trip.
std::string formatIntField(std::int32_t value, bool zeroShowsEmpty) {
    if (value == 0 && zeroShowsEmpty) {
        return {};
    }
    return std::to_string(value);
}

// The match is exact: "Lanczos3" gives 5, "lanczos3" gives -1. Callers must test for -1 before
// they use the result as a position in kFilterNames.
int filterIndex(std::string_view text) {
    for (std::size_t i = 0; i < kFilterNames.size(); ++i) {
        if (kFilterNames[i] == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::span<const NamedColour> standardPickerColours() {
    return kPickerColours;
}

}  // namespace quorlen
