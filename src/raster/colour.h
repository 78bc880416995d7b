#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorlen {

// Red, green and blue of a colour after any system-colour reference has been resolved.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A colour as the user-facing values store it: either an RGB value laid out as 0x00BBGGRR (red in
// the lowest byte) or a reference to a desktop system colour, 0xFF000000 plus its number.
class Colour {
public:
    constexpr Colour() = default;
    constexpr explicit Colour(std::uint32_t value) : m_value(value) {}

    static constexpr Colour fromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return Colour(static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
                      (static_cast<std::uint32_t>(b) << 16));
    }
    static constexpr Colour fromRgb(Rgb rgb) { return fromRgb(rgb.r, rgb.g, rgb.b); }
    static constexpr Colour system(int index) {
        return Colour(0xFF000000u | (static_cast<std::uint32_t>(index) & 0xFFu));
    }

    constexpr std::uint32_t value() const { return m_value; }
    constexpr bool isSystem() const { return (m_value & 0xFF000000u) == 0xFF000000u; }
    constexpr int systemIndex() const { return static_cast<int>(m_value & 0xFFu); }

    friend constexpr bool operator==(Colour, Colour) = default;

private:
    std::uint32_t m_value = 0;
};

// A text's colour chosen where it is drawn: black or white, whichever stands out more from what
// lies under it. Neither an RGB value (top byte 00) nor a system colour (FF), nor clNone or
// clDefault, so no colour a picker, an identifier or a dialog gives can mean it; drawn by
// something that does not know it, it is black.
inline constexpr Colour kColourByBackground{0x7F000000u};

// What references to the desktop's system colours stand for. Pages resolve them by the fixed
// classic scheme in the window and on the command line alike, so that one settings file gives
// one page on every desktop and theme.
class SystemColours {
public:
    virtual ~SystemColours() = default;
    virtual Rgb colour(int index) const = 0;
};

class DefaultSystemColours final : public SystemColours {
public:
    Rgb colour(int index) const override;
};

const SystemColours& defaultSystemColours();

// The system colour numbers that the program itself names.
namespace syscolour {
inline constexpr int WindowText = 8;
inline constexpr int BtnFace = 15;
inline constexpr int ThreeDDarkShadow = 21;
inline constexpr int ThreeDLight = 22;
inline constexpr int HotLight = 26;
inline constexpr int MenuBar = 30;
}  // namespace syscolour

// Resolves a reference to its current value; other values keep their low 24 bits.
Rgb resolveColour(Colour colour, const SystemColours& scheme = defaultSystemColours());

// Each channel raised (lowered) by 64, held within 0..255, after resolving.
Colour LighterColor(Colour colour, const SystemColours& scheme = defaultSystemColours());
Colour DarkerColor(Colour colour, const SystemColours& scheme = defaultSystemColours());

// The name of a colour: its identifier from the colour table ("clRed", "clWindowText") or "$"
// followed by the value as eight upper-case hexadecimal digits.
std::string ColorToString(Colour colour);

// The identifier for a colour value, if the table has one.
std::optional<std::string_view> ColorToIdent(Colour colour);
// The colour for an identifier (case-insensitive), if the table has it.
std::optional<Colour> IdentToColor(std::string_view ident);

struct ColourIdentifier {
    std::string_view name;
    std::uint32_t value;
};

// The 52 identifiers, in table order: 20 fixed colours, 30 system references, clNone, clDefault.
std::span<const ColourIdentifier> colourIdentifiers();

}  // namespace quorlen
