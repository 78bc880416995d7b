#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/picture.h"
#include "raster/text.h"

namespace quorlen {

// A 24-bit bitmap: row 0 at the top, three bytes a pixel in the order blue, green, red, rows
// ((width * 24 + 31) / 32) * 4 bytes apart. New pixels are white. With the transparent flag on,
// drawing it leaves out every pixel of the colour of its bottom-left pixel.
class Raster final : public Picture {
public:
    Raster() = default;
    Raster(std::int32_t width, std::int32_t height) { setSize(width, height); }
    Raster(const Raster& other);
    Raster& operator=(const Raster& other);
    Raster(Raster&&) noexcept = default;
    Raster& operator=(Raster&&) noexcept = default;

    static std::int64_t strideFor(std::int32_t width) {
        return ((std::int64_t{width} * 24 + 31) / 32) * 4;
    }

    std::int32_t width() const override { return m_width; }
    std::int32_t height() const override { return m_height; }
    std::int64_t stride() const { return m_stride; }

    // Gives the raster a new size with every pixel white. Throws Error for a negative size or
    // one over the image limits; the raster is unchanged then.
    void setSize(std::int32_t width, std::int32_t height);

    // Row y; throws Error "Scan line index out of range" outside 0..height-1.
    std::uint8_t* scanLine(std::int32_t y);
    const std::uint8_t* scanLine(std::int32_t y) const;
    // The first row, for loops that step by the stride themselves; null when empty.
    std::uint8_t* bits() { return m_pixels.get(); }
    const std::uint8_t* bits() const { return m_pixels.get(); }

    Rgb pixel(std::int32_t x, std::int32_t y) const;
    void setPixel(std::int32_t x, std::int32_t y, Rgb colour);

    bool transparent() const override { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }
    // The automatic transparent colour: the bottom-left pixel at the moment of asking.
    Rgb transparentColour() const;

    const Palette& palette() const override { return m_palette; }
    void setPalette(Palette palette) { m_palette = std::move(palette); }

    // The drawing state. Colours are resolved against the scheme when drawn.
    void setBrushColour(Colour colour) {
        m_brushColour = colour;
        m_brushClear = false;
    }
    void setBrushClear() { m_brushClear = true; }
    Colour brushColour() const { return m_brushColour; }
    bool brushClear() const { return m_brushClear; }
    void setPenColour(Colour colour) { m_penColour = colour; }
    Colour penColour() const { return m_penColour; }
    RasterFont& font() { return m_font; }
    const RasterFont& font() const { return m_font; }
    void setFont(const RasterFont& font) { m_font = font; }
    void setSystemColours(const SystemColours& scheme) { m_scheme = &scheme; }
    const SystemColours& systemColours() const { return *m_scheme; }

    // Every pixel with left <= x < right and top <= y < bottom takes the brush colour.
    void fillRect(Rect rect);
    // The one-pixel ring just inside the rectangle takes the brush colour.
    void frameRect(Rect rect);
    // One pixel in the pen colour; outside the raster nothing happens.
    void penPixel(std::int32_t x, std::int32_t y);
    // A single line of UTF-8 text whose cell has its top-left corner at (x, y), in the font's
    // colour, on the brush colour unless the brush is clear.
    void textOut(std::int32_t x, std::int32_t y, std::string_view text);
    SizePair textExtent(std::string_view text) const { return MeasureText(text, m_font); }

    // Draws a picture at (x, y), clipped; an empty picture draws nothing.
    void draw(std::int32_t x, std::int32_t y, const Picture& picture) {
        picture.drawOnto(*this, x, y);
    }
    // Every target pixel of the rectangle takes one source pixel, the nearest in scaled
    // position; colours are never blended.
    void stretchDraw(Rect rect, const Raster& source);

    // Picture: copies this raster's pixels onto the target, leaving out the transparent colour
    // when the flag is on.
    void drawOnto(Raster& target, std::int32_t x, std::int32_t y) const override;

    // Takes over the other raster's size, pixels, transparent flag and palette.
    void assign(const Raster& other);
    void assign(Raster&& other);

private:
    struct PixelDeleter {
        void operator()(std::uint8_t* pixels) const noexcept;
    };
    using PixelBuffer = std::unique_ptr<std::uint8_t[], PixelDeleter>;
    static PixelBuffer allocatePixels(std::size_t bytes);

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int64_t m_stride = 0;
    PixelBuffer m_pixels;
    bool m_transparent = false;
    Palette m_palette;

    Colour m_brushColour = Colour::fromRgb(255, 255, 255);
    bool m_brushClear = false;
    Colour m_penColour = Colour::fromRgb(0, 0, 0);
    RasterFont m_font;
    const SystemColours* m_scheme = &defaultSystemColours();
};

}  // namespace quorlen
