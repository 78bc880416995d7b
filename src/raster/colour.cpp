/*
 * Turns colour values into red, green and blue channels, lighter or darker shades and names, and
 * turns names back into values. One constant table pairs identifiers with 32-bit values and serves
 * the lookups in both directions; the other holds the channels of the fixed scheme. Code that
 * needs channels goes through resolveColour, which asks the scheme it is given about system
 * references and unpacks other values itself. The name lookups work on the stored value without
 * resolving it, so a system reference keeps its own name.
 */
#include "raster/colour.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quorlen {
namespace {

// Red lands in the lowest byte: rgb(166, 202, 240) gives 0x00F0CAA6, the layout that resolveColour
// unpacks.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | (g << 8) | (b << 16);
}
// The full top byte marks a reference: sys(8) is 0xFF000008, which isSystem recognises and
// systemIndex reads back as 8.
constexpr std::uint32_t sys(std::uint32_t index) {
    return 0xFF000000u | index;
}

// System number 25 has no identifier here, though the scheme below has an entry for it to keep its
// indices aligned. The last two values lack the 0xFF top byte, so resolveColour takes them as
// plain values and keeps their low 24 bits: white for clNone, black for clDefault.
constexpr std::array<ColourIdentifier, 52> kIdentifiers{{
    {"clBlack", rgb(0, 0, 0)},
    {"clMaroon", rgb(128, 0, 0)},
    {"clGreen", rgb(0, 128, 0)},
    {"clOlive", rgb(128, 128, 0)},
    {"clNavy", rgb(0, 0, 128)},
    {"clPurple", rgb(128, 0, 128)},
    {"clTeal", rgb(0, 128, 128)},
    {"clGray", rgb(128, 128, 128)},
    {"clSilver", rgb(192, 192, 192)},
    {"clRed", rgb(255, 0, 0)},
    {"clLime", rgb(0, 255, 0)},
    {"clYellow", rgb(255, 255, 0)},
    {"clBlue", rgb(0, 0, 255)},
    {"clFuchsia", rgb(255, 0, 255)},
    {"clAqua", rgb(0, 255, 255)},
    {"clWhite", rgb(255, 255, 255)},
    {"clMoneyGreen", rgb(192, 220, 192)},
    {"clSkyBlue", rgb(166, 202, 240)},
    {"clCream", rgb(255, 251, 240)},
    {"clMedGray", rgb(160, 160, 164)},
    {"clScrollBar", sys(0)},
    {"clBackground", sys(1)},
    {"clActiveCaption", sys(2)},
    {"clInactiveCaption", sys(3)},
    {"clMenu", sys(4)},
    {"clWindow", sys(5)},
    {"clWindowFrame", sys(6)},
    {"clMenuText", sys(7)},
    {"clWindowText", sys(8)},
    {"clCaptionText", sys(9)},
    {"clActiveBorder", sys(10)},
    {"clInactiveBorder", sys(11)},
    {"clAppWorkSpace", sys(12)},
    {"clHighlight", sys(13)},
    {"clHighlightText", sys(14)},
    {"clBtnFace", sys(15)},
    {"clBtnShadow", sys(16)},
    {"clGrayText", sys(17)},
    {"clBtnText", sys(18)},
    {"clInactiveCaptionText", sys(19)},
    {"clBtnHighlight", sys(20)},
    {"cl3DDkShadow", sys(21)},
    {"cl3DLight", sys(22)},
    {"clInfoText", sys(23)},
    {"clInfoBk", sys(24)},
    {"clHotLight", sys(26)},
    {"clGradientActiveCaption", sys(27)},
    {"clGradientInactiveCaption", sys(28)},
    {"clMenuHighlight", sys(29)},
    {"clMenuBar", sys(30)},
    {"clNone", 0x1FFFFFFFu},
    {"clDefault", 0x20000000u},
}};

// A classic light desktop scheme, indexed by system colour number.
constexpr std::array<Rgb, 31> kClassicScheme{{
    {200, 200, 200},  // 0 scroll bar
    {58, 110, 165},   // 1 desktop background
    {10, 36, 106},    // 2 active caption
    {128, 128, 128},  // 3 inactive caption
    {212, 208, 200},  // 4 menu
    {255, 255, 255},  // 5 window
    {0, 0, 0},        // 6 window frame
    {0, 0, 0},        // 7 menu text
    {0, 0, 0},        // 8 window text
    {255, 255, 255},  // 9 caption text
    {212, 208, 200},  // 10 active border
    {212, 208, 200},  // 11 inactive border
    {128, 128, 128},  // 12 application workspace
    {10, 36, 106},    // 13 highlight
    {255, 255, 255},  // 14 highlight text
    {212, 208, 200},  // 15 button face
    {128, 128, 128},  // 16 button shadow
    {128, 128, 128},  // 17 grey text
    {0, 0, 0},        // 18 button text
    {212, 208, 200},  // 19 inactive caption text
    {255, 255, 255},  // 20 button highlight
    {64, 64, 64},     // 21 3-D dark shadow
    {212, 208, 200},  // 22 3-D light
    {0, 0, 0},        // 23 tooltip text
    {255, 255, 225},  // 24 tooltip background
    {181, 181, 181},  // 25 unused
    {0, 0, 128},      // 26 hot-tracked item
    {166, 202, 240},  // 27 active caption gradient
    {192, 192, 192},  // 28 inactive caption gradient
    {49, 106, 197},   // 29 menu highlight
    {212, 208, 200},  // 30 menu bar
}};

std::uint8_t shifted(std::uint8_t channel, int delta) {
    // The sum is an int, so it is clamped before it is narrowed: 230 + 64 = 294 becomes 255, where
    // a bare cast would wrap to 38.
    return static_cast<std::uint8_t>(std::clamp(channel + delta, 0, 255));
}

// The result is a plain RGB value even for a system reference, so it no longer follows the scheme.
// With the classic scheme, clBtnFace (212, 208, 200) shifted by -64 gives (148, 144, 136).
Colour shiftedColour(Colour colour, int delta, const SystemColours& scheme) {
    const Rgb c = resolveColour(colour, scheme);
    return Colour::fromRgb(shifted(c.r, delta), shifted(c.g, delta), shifted(c.b, delta));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The overload with both end iterators also compares lengths, so a mere prefix does not match.
    // Only ASCII letters are folded, whatever the locale.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

Rgb DefaultSystemColours::colour(int index) const {
    // A reference can carry any number from 0 to 255, but the scheme stops at 30; numbers beyond
    // it come out black.
    if (index < 0 || index >= static_cast<int>(kClassicScheme.size())) {
        return {0, 0, 0};
    }
    return kClassicScheme[static_cast<std::size_t>(index)];
}

const SystemColours& defaultSystemColours() {
    // Built on the first call and shared afterwards, so references and pointers to it stay valid
    // while the program runs.
    static const DefaultSystemColours scheme;
    return scheme;
}

Rgb resolveColour(Colour colour, const SystemColours& scheme) {
    if (colour.isSystem()) {
        return scheme.colour(colour.systemIndex());
    }
    const std::uint32_t v = colour.value();
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
            static_cast<std::uint8_t>((v >> 16) & 0xFF)};
}

Colour LighterColor(Colour colour, const SystemColours& scheme) {
    return shiftedColour(colour, 64, scheme);
}

Colour DarkerColor(Colour colour, const SystemColours& scheme) {
    return shiftedColour(colour, -64, scheme);
}

std::span<const ColourIdentifier> colourIdentifiers() {
    return kIdentifiers;
}

std::optional<std::string_view> ColorToIdent(Colour colour) {
    for (const auto& entry : kIdentifiers) {
        // All 32 bits must match, so 0x01000000 is not clBlack although it resolves to black.
        if (entry.value == colour.value()) {
            return entry.name;
        }
    }
    return std::nullopt;
}

// Accepts table names only: the "$" form that ColorToString writes for other colours gives
// nullopt.
std::optional<Colour> IdentToColor(std::string_view ident) {
    for (const auto& entry : kIdentifiers) {
        if (equalsIgnoringCase(entry.name, ident)) {
            return Colour(entry.value);
        }
    }
    return std::nullopt;
}

std::string ColorToString(Colour colour) {
    if (auto ident = ColorToIdent(colour)) {
        return std::string(*ident);
    }
    // The text needs 10 bytes: the dollar sign, eight digits and the terminating zero.
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", colour.value());
    return text;
}

}  // namespace quorlen
