#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "raster/colour.h"
#include "raster/geometry.h"

class QFont;
class QFontMetrics;

namespace quorlen {

// A font as the drawing surface holds it. The height in pixels is the master value: negative,
// its magnitude the character height; the size in points is derived at the screen's pixels per
// inch, both ways rounded to the nearest whole number.
struct RasterFont {
    std::string face = "Arial";
    std::int32_t height = -12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Colour colour = Colour::system(syscolour::WindowText);
    std::int32_t pixelsPerInch = 96;

    std::int32_t size() const;
    void setSize(std::int32_t points);

    friend bool operator==(const RasterFont&, const RasterFont&) = default;
};

// The face that text asked for in `face` is drawn with. The faces the designed defaults name
// are drawn with the free faces of the same metrics that the package depends on (Arial as
// Liberation Sans, Lucida Sans Unicode as DejaVu Sans), whether or not the machine has the
// faces themselves, so that a sheet looks the same everywhere; any other face is drawn as
// itself when installed, else as the face the font system puts in its place.
struct DrawnFace {
    std::string face;          // the face the text is drawn with
    bool substituted = false;  // not the face asked for
    bool missing = false;      // the face asked for is not installed and has no designed twin
    friend bool operator==(const DrawnFace&, const DrawnFace&) = default;
};
DrawnFace drawnFace(const std::string& face);

// The font as it is drawn: in its drawn face.
QFont toQFont(const RasterFont& font);

// Width and height in pixels of a single line of text (UTF-8) in a font. An empty text measures
// 0 by 0, so that an absent caption takes no room on the page.
SizePair MeasureText(std::string_view text, const RasterFont& font);
// Texts fitted to widths in one font, its metrics made once.
class TextFitter {
public:
    explicit TextFitter(const RasterFont& font);
    ~TextFitter();
    TextFitter(const TextFitter&) = delete;
    TextFitter& operator=(const TextFitter&) = delete;
    // The text as it fits in `width` pixels: whole when it fits, else cut after a whole
    // character and ended with "…".
    std::string elided(std::string_view text, std::int32_t width) const;
    // From one line's top to the next one's.
    std::int32_t lineSpacing() const;

private:
    std::unique_ptr<QFontMetrics> m_metrics;
};

}  // namespace quorlen
