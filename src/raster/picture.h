#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "raster/colour.h"
#include "raster/memorybudget.h"

namespace quorlen {

class Raster;

// The colours of a palette-based picture, in index order. Empty when the picture has none.
using Palette = std::vector<Rgb>;

// A decoded image that can be drawn onto a raster: the raster itself, the JPEG picture at its
// decoding scale, and the pictures of the other readers.
class Picture {
public:
    virtual ~Picture() = default;

    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;
    bool empty() const { return width() <= 0 || height() <= 0; }
    virtual const Palette& palette() const;
    virtual bool transparent() const { return false; }

    // Draws the picture at its natural size with its top-left pixel at (x, y), clipped to the
    // target.
    virtual void drawOnto(Raster& target, std::int32_t x, std::int32_t y) const = 0;

    // The share of the decoding memory budget that a reader took for this picture, kept until
    // the picture is given up or converted (what it is converted into takes it over); released
    // on the thread that took it.
    void holdMemory(MemoryReservation memory) { m_memory = std::move(memory); }
    MemoryReservation takeMemory() { return std::move(m_memory); }

protected:
    Picture() = default;
    // A copy holds no share of the budget; a move takes it along.
    Picture(const Picture&) {}
    Picture& operator=(const Picture&) {
        m_memory = MemoryReservation();
        return *this;
    }
    Picture(Picture&&) noexcept = default;
    Picture& operator=(Picture&&) noexcept = default;

private:
    MemoryReservation m_memory;
};

}  // namespace quorlen
