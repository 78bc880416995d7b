#pragma once

#include <QtGlobal>  // marks the window's texts for the translators' tools
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "raster/colour.h"

namespace quorlen {

// The four page-size choices; exactly one is chosen at a time.
enum class PageMode { Single, A4Landscape, A4Portrait, Custom };

// One control of the main window with its designed default, caption and hint, by its name.
struct ControlInfo {
    std::string_view name;
    std::string_view defaultText;  // as the control shows it at start; "on"/"off" for switches
    std::string_view caption;
    std::string_view hint;
};

std::span<const ControlInfo> valueControls();
std::span<const ControlInfo> countFields();
const ControlInfo* findControl(std::string_view name);

inline constexpr std::string_view kLabelGroupHint =
    QT_TRANSLATE_NOOP("TForm1", "Text added to each photo image");
inline constexpr std::string_view kBorderGroupLabel =
    QT_TRANSLATE_NOOP("TForm1", "Photo image border:");

// Read-back rules of a spin field: an empty or non-numeric text reads as the field's lower bound
// (0 for the unbounded fields); a bounded field clamps values set by the program and the typed
// value when it loses the focus, while a value still being typed reads unclamped.
struct SpinRule {
    std::int32_t emptyValue = 0;
    std::optional<std::int32_t> lower;
    std::optional<std::int32_t> upper;

    std::int32_t read(std::string_view text) const;
    std::int32_t clamp(std::int32_t value) const;
};

inline constexpr SpinRule kColumnsRule{0, std::nullopt, std::nullopt};  // SpinEdit1
inline constexpr SpinRule kCellRule{0, std::nullopt, std::nullopt};     // SpinEdit2
inline constexpr SpinRule kSpacerRule{1, 1, 20};                        // SpinEdit3

// A 32-bit decimal integer with optional sign and surrounding blanks; nothing otherwise.
std::optional<std::int32_t> parseInt32(std::string_view text);

// Integer fields S3 to S8: empty or non-numeric text reads 0.
std::int32_t readIntField(std::string_view text);
// Decimal text of a value; the millimetre fields S7 and S8 show 0 as an empty field.
std::string formatIntField(std::int32_t value, bool zeroShowsEmpty = false);

inline constexpr std::int32_t kDefaultColumns = 5;
inline constexpr std::int32_t kDefaultCell = 0;
inline constexpr std::int32_t kDefaultSpacer = 6;
inline constexpr std::int32_t kDefaultCustomWidthMm = 210;
inline constexpr std::int32_t kDefaultCustomHeightMm = 148;
inline constexpr std::string_view kDefaultCaption = "Quorlen";

// Resampling filters in list order; the position is the filter index.
inline constexpr std::array<std::string_view, 8> kFilterNames{
    "Box", "Triangle", "Hermite", "Bell", "BSpline", "Lanczos3", "Mitchell", "WinStretch"};
inline constexpr int kDefaultFilter = 7;
// The list position of a typed filter text, or -1 when it matches no entry.
int filterIndex(std::string_view text);

// The colour pickers' 20 standard entries, in list order, and their two extra entries.
struct NamedColour {
    std::string_view name;
    Colour colour;
};
std::span<const NamedColour> standardPickerColours();
inline constexpr std::string_view kCustomColourEntry = "Custom";
inline constexpr std::string_view kCustomColourDialogEntry = "Custom...";

inline constexpr Colour kDefaultBackColour = Colour::system(syscolour::MenuBar);
inline constexpr Colour kDefaultBorderColour = Colour::system(syscolour::HotLight);

struct FontDefault {
    std::string_view family;
    int pointSize;
    int pixelHeight;  // character height at 96 pixels per inch
    Colour colour;
};
inline constexpr FontDefault kDefaultTextFont{"Arial", 9, 12,
                                              Colour::system(syscolour::WindowText)};
inline constexpr FontDefault kDefaultCaptionFont{"Lucida Sans Unicode", 10, 13,
                                                 Colour::system(syscolour::WindowText)};

}  // namespace quorlen
