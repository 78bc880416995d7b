#pragma once

#include <cstdint>
#include <vector>

#include "raster/picture.h"

namespace quorlen {

// A decoded picture with an alpha channel, kept as blue, green, red, alpha bytes. Drawn onto a
// raster it blends by its alpha, leaving fully transparent pixels out.
class RgbaPicture final : public Picture {
public:
    // Throws Error when the size is over the image limits.
    RgbaPicture(std::int32_t width, std::int32_t height);

    std::int32_t width() const override { return m_width; }
    std::int32_t height() const override { return m_height; }
    bool transparent() const override { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }
    const Palette& palette() const override { return m_palette; }
    void setPalette(Palette palette) { m_palette = std::move(palette); }

    std::uint8_t* row(std::int32_t y) { return m_pixels.data() + std::size_t(4) * m_width * y; }
    const std::uint8_t* row(std::int32_t y) const {
        return m_pixels.data() + std::size_t(4) * m_width * y;
    }

    // True when any pixel is less than opaque.
    bool hasTransparentPixels() const;

    void drawOnto(Raster& target, std::int32_t x, std::int32_t y) const override;

private:
    std::int32_t m_width;
    std::int32_t m_height;
    std::vector<std::uint8_t> m_pixels;
    bool m_transparent = false;
    Palette m_palette;
};

}  // namespace quorlen
