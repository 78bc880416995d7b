#include "strip/settings.h"

#include <QtGlobal>  // marks the window's texts for the translators' tools
#include <algorithm>
#include <charconv>
#include <limits>

namespace quorlen {
namespace {

using K = ControlKind;

constexpr std::string_view kBorderHint =
    QT_TRANSLATE_NOOP("TForm1", "Border around each photo image");

constexpr std::array<ControlInfo, 33> kValueControls{{
    {"SBtn", K::PageChoice, "off", QT_TRANSLATE_NOOP("TForm1", "Single"),
     QT_TRANSLATE_NOOP("TForm1", "Set page size according to column/img width settings"), true},
    {"LBtn", K::PageChoice, "on", QT_TRANSLATE_NOOP("TForm1", "A4 Landscape"),
     QT_TRANSLATE_NOOP("TForm1", "Set page size to A4 Landscape"), true},
    {"PBtn", K::PageChoice, "off", QT_TRANSLATE_NOOP("TForm1", "A4 Portrait"),
     QT_TRANSLATE_NOOP("TForm1", "Set page size to A4 portrait"), true},
    {"ZBtn", K::PageChoice, "off", QT_TRANSLATE_NOOP("TForm1", "Set "),
     QT_TRANSLATE_NOOP("TForm1", "Set page size in mm"), true},
    {"S7", K::MmField, "210", "", QT_TRANSLATE_NOOP("TForm1", "Photo strip width in mm"), true},
    {"S8", K::MmField, "148", "", QT_TRANSLATE_NOOP("TForm1", "Photo strip height in mm"), true},
    {"SpinEdit1", K::SpinField, "5", QT_TRANSLATE_NOOP("TForm1", "Columns"),
     QT_TRANSLATE_NOOP("TForm1", "Columns across the page"), true},
    {"SpinEdit2", K::SpinField, "0", QT_TRANSLATE_NOOP("TForm1", "Img Size"),
     QT_TRANSLATE_NOOP("TForm1", "Max size of each photo image"), true},
    {"SpinEdit3", K::SpinField, "6", QT_TRANSLATE_NOOP("TForm1", "Spacer"),
     QT_TRANSLATE_NOOP("TForm1", "Space between images"), true},
    {"singrow", K::Switch, "off", QT_TRANSLATE_NOOP("TForm1", "Single"),
     QT_TRANSLATE_NOOP("TForm1", "Force a single row (single image only)"), true},
    {"AddCap", K::Switch, "off", QT_TRANSLATE_NOOP("TForm1", "Add caption"),
     QT_TRANSLATE_NOOP("TForm1", "Add caption to the top of the page"), true},
    {"Edit1", K::Text, "Quorlen", "", QT_TRANSLATE_NOOP("TForm1", "Caption"), true},
    {"Filters", K::FilterChoice, "WinStretch", QT_TRANSLATE_NOOP("TForm1", "Resampling filter"),
     QT_TRANSLATE_NOOP("TForm1", "Filter used in resizing images"), false},
    {"Sharpit", K::Switch, "off", QT_TRANSLATE_NOOP("TForm1", "Sharpen after resize"),
     QT_TRANSLATE_NOOP("TForm1", "Sharpen the images after resizing"), false},
    {"Copyit", K::Switch, "off", QT_TRANSLATE_NOOP("TForm1", "Copy to clipboard"),
     QT_TRANSLATE_NOOP("TForm1", "Automatically copy photo strip when created"), false},
    {"PageNum", K::Switch, "off", QT_TRANSLATE_NOOP("TForm1", "Add page number"),
     QT_TRANSLATE_NOOP("TForm1", "Add a page number using current text font"), false},
    {"Upright", K::Switch, "on", QT_TRANSLATE_NOOP("TForm1", "Turn photographs upright"),
     QT_TRANSLATE_NOOP("TForm1", "Turn each photograph as its camera recorded it was held"), false},
    {"BackColor", K::ColourPicker, "clMenuBar", QT_TRANSLATE_NOOP("TForm1", "Background color"),
     QT_TRANSLATE_NOOP("TForm1", "Photo strip background color"), false},
    {"DoTile", K::Switch, "off", QT_TRANSLATE_NOOP("TForm1", "Add background image"),
     QT_TRANSLATE_NOOP("TForm1", "Add a background image -will be tiled if necessary"), false},
    {"TileFile", K::FileNameField, "", "",
     QT_TRANSLATE_NOOP("TForm1", "Photo strip background image"), false},
    {"NBorder", K::BorderChoice, "on", "No border", kBorderHint, false},
    {"RBorder", K::BorderChoice, "off", "Raised border", kBorderHint, false},
    {"SBorder", K::BorderChoice, "off", "Sunken border", kBorderHint, false},
    {"PBorder", K::BorderChoice, "off", "Plain border", kBorderHint, false},
    {"BordColor", K::ColourPicker, "clHotLight", "",
     QT_TRANSLATE_NOOP("TForm1", "Plain border color "), false},
    // The label choices have no hint of their own; they show their group's.
    {"T3", K::LabelChoice, "on", QT_TRANSLATE_NOOP("TForm1", "Nothing"), "", false},
    {"T1", K::LabelChoice, "off", QT_TRANSLATE_NOOP("TForm1", "Serial"), "", false},
    {"T2", K::LabelChoice, "off", QT_TRANSLATE_NOOP("TForm1", "File name"), "", false},
    {"T4", K::LabelChoice, "off", QT_TRANSLATE_NOOP("TForm1", "Date taken"), "", false},
    {"LocView", K::Switch, "off", "",
     QT_TRANSLATE_NOOP("TForm1", "Use local viewer to view photo strip"), false},
    {"Mapit", K::Switch, "off", "",
     QT_TRANSLATE_NOOP("TForm1", "Create an image map file with the image"), false},
    // The caption and the text font are chosen with their own "Font" buttons; the caption font
    // changes the page geometry, the text font does not.
    {"Loadfile", K::Text, "Lucida Sans Unicode", "", "", true},
    {"FontPix", K::Text, "Arial", "", "", false},
}};

constexpr std::array<ControlInfo, 4> kCountFields{{
    {"S3", K::CountField, "0", QT_TRANSLATE_NOOP("TForm1", "Rows/Page"), "", false},
    {"S4", K::CountField, "", QT_TRANSLATE_NOOP("TForm1", "Imgs/Page"), "", false},
    {"S5", K::CountField, "", QT_TRANSLATE_NOOP("TForm1", "Pages"), "", false},
    {"S6", K::CountField, "", "", QT_TRANSLATE_NOOP("TForm1", "Number of files to process"), true},
}};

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

std::optional<std::int32_t> parseInt32(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::int32_t SpinRule::read(std::string_view text) const {
    return parseInt32(text).value_or(emptyValue);
}

std::int32_t SpinRule::clamp(std::int32_t value) const {
    if (lower) {
        value = std::max(value, *lower);
    }
    return upper ? std::min(value, *upper) : value;
}

std::int32_t readIntField(std::string_view text) {
    return parseInt32(text).value_or(0);
}

std::string formatIntField(std::int32_t value, bool zeroShowsEmpty) {
    if (value == 0 && zeroShowsEmpty) {
        return {};
    }
    return std::to_string(value);
}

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
