/*
 * Implements the 24-bit raster: its pixel memory, pixel access, drawing and copying. setSize and
 * the copying assign build a complete new buffer before replacing the old one, so a failed
 * allocation leaves the old pixels in place. The drawing methods clip to the raster first and then
 * write through raw pointers, while scanLine, pixel and setPixel throw on a bad index. Brush, pen
 * and font colours are stored unresolved and looked up in the current scheme at the moment of
 * drawing.
 */
#include "raster/raster.h"

#include <sys/mman.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "raster/error.h"
#include "raster/limits.h"

namespace quorlen {
namespace {

// Picture::palette returns a reference, so the empty palette has to be an object that outlives the
// call.
const Palette kNoPalette;

void storePixel(std::uint8_t* p, Rgb c) {
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

// The part of [from, to) that lies within [0, limit).
std::pair<std::int32_t, std::int32_t> clipSpan(std::int64_t from, std::int64_t to,
                                               std::int32_t limit) {
    // The 64-bit arguments let callers pass sums such as x + width that do not fit in 32 bits.
    // With limit 8, [-5, 10) becomes [0, 8) and [20, 30) becomes the empty [8, 8).
    return {static_cast<std::int32_t>(std::clamp<std::int64_t>(from, 0, limit)),
            static_cast<std::int32_t>(std::clamp<std::int64_t>(to, 0, limit))};
}

// Large pixel buffers are placed on huge pages: a camera photograph otherwise costs thousands
// of page faults every time a raster of its size is made.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugePageThreshold = std::size_t{8} << 20;

}  // namespace

void Raster::PixelDeleter::operator()(std::uint8_t* pixels) const noexcept {
    // Memory from both malloc and aligned_alloc is released with free, so one deleter serves both
    // branches of allocatePixels.
    std::free(pixels);
}

// Returns uninitialised memory that the caller must fill, or null for zero bytes, which is how an
// empty raster is represented.
Raster::PixelBuffer Raster::allocatePixels(std::size_t bytes) {
    if (bytes == 0) {
        return nullptr;
    }
    void* memory = nullptr;
    if (bytes >= kHugePageThreshold) {
        // The size is rounded up to whole huge pages, a multiple of the alignment: 9,000,000 bytes
        // become 5 pages, 10,485,760 bytes.
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        memory = std::aligned_alloc(kHugePage, rounded);
        // The advice is given before the caller first writes to the memory. It is only a hint, so
        // its result is ignored: the buffer works on ordinary pages too.
        if (memory != nullptr) {
            ::madvise(memory, rounded, MADV_HUGEPAGE);
        }
    } else {
        memory = std::malloc(bytes);
    }
    if (memory == nullptr) {
        throw Error("Not enough memory for a picture of " + std::to_string(bytes) + " bytes");
    }
    return PixelBuffer(static_cast<std::uint8_t*>(memory));
}

const Palette& Picture::palette() const {
    return kNoPalette;
}

// The initialisers copy the drawing state, which assign leaves alone; assign then copies the
// pixels and size. The scheme is shared by pointer, so it must outlive the copy as well.
Raster::Raster(const Raster& other)
    : Picture(other),
      m_transparent(other.m_transparent),
      m_palette(other.m_palette),
      m_brushColour(other.m_brushColour),
      m_brushClear(other.m_brushClear),
      m_penColour(other.m_penColour),
      m_font(other.m_font),
      m_scheme(other.m_scheme) {
    assign(other);
}

Raster& Raster::operator=(const Raster& other) {
    if (this != &other) {
        // Copying first and moving afterwards means that an exception during the copy leaves this
        // raster as it was.
        Raster copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Raster::setSize(std::int32_t width, std::int32_t height) {
    // Checked before any arithmetic, so the stride and the byte count below come from bounded,
    // non-negative sides.
    checkImageSize(width, height);
    const std::int64_t stride = strideFor(width);
    const auto bytes = static_cast<std::size_t>(stride * height);
    PixelBuffer pixels = allocatePixels(bytes);
    if (pixels) {
        // 0xFF in all three channels is white; the padding at the end of each row is filled too.
        std::memset(pixels.get(), 0xFF, bytes);
    }
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    m_stride = stride;
}

std::uint8_t* Raster::scanLine(std::int32_t y) {
    // Shares the range check of the const overload. Casting const away is sound because this
    // overload runs only on a non-const raster.
    return const_cast<std::uint8_t*>(std::as_const(*this).scanLine(y));
}

const std::uint8_t* Raster::scanLine(std::int32_t y) const {
    if (y < 0 || y >= m_height || m_pixels == nullptr) {
        throw Error("Scan line index out of range");
    }
    return m_pixels.get() + m_stride * y;
}

Rgb Raster::pixel(std::int32_t x, std::int32_t y) const {
    // scanLine checks only y. Without this test an x past the width would reach the row's padding
    // or the next row.
    if (x < 0 || x >= m_width) {
        throw Error("Pixel index out of range");
    }
    const std::uint8_t* p = scanLine(y) + 3 * std::int64_t{x};
    return {p[2], p[1], p[0]};
}

void Raster::setPixel(std::int32_t x, std::int32_t y, Rgb colour) {
    if (x < 0 || x >= m_width) {
        throw Error("Pixel index out of range");
    }
    storePixel(scanLine(y) + 3 * std::int64_t{x}, colour);
}

Rgb Raster::transparentColour() const {
    // An empty raster has no bottom-left pixel, so it answers black instead of letting pixel
    // throw.
    if (m_height <= 0 || m_width <= 0) {
        return {};
    }
    return pixel(0, m_height - 1);
}

void Raster::fillRect(Rect rect) {
    const auto [x0, x1] = clipSpan(rect.left, rect.right, m_width);
    const auto [y0, y1] = clipSpan(rect.top, rect.bottom, m_height);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    // The brush is resolved once; the first row is written pixel by pixel and then copied to the
    // rows below it.
    const Rgb c = resolveColour(m_brushColour, *m_scheme);
    std::uint8_t* first = m_pixels.get() + m_stride * y0;
    for (std::int32_t x = x0; x < x1; ++x) {
        storePixel(first + 3 * x, c);
    }
    const auto rowBytes = static_cast<std::size_t>(3 * (x1 - x0));
    for (std::int32_t y = y0 + 1; y < y1; ++y) {
        std::memcpy(m_pixels.get() + m_stride * y + 3 * x0, first + 3 * x0, rowBytes);
    }
}

void Raster::frameRect(Rect rect) {
    // Besides skipping empty rectangles, this ensures that top + 1 and bottom - 1 cannot overflow.
    // In a rectangle one pixel wide or high the strips coincide, which does no harm with a single
    // solid colour.
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    fillRect({rect.left, rect.top, rect.right, rect.top + 1});
    fillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom});
    fillRect({rect.left, rect.top, rect.left + 1, rect.bottom});
    fillRect({rect.right - 1, rect.top, rect.right, rect.bottom});
}

void Raster::penPixel(std::int32_t x, std::int32_t y) {
    if (x >= 0 && x < m_width && y >= 0 && y < m_height) {
        storePixel(m_pixels.get() + m_stride * y + 3 * x, resolveColour(m_penColour, *m_scheme));
    }
}

void Raster::textOut(std::int32_t x, std::int32_t y, std::string_view text) {
    if (m_pixels == nullptr || text.empty()) {
        return;
    }
    // A view of our own pixels: the glyphs are painted straight into the raster.
    QImage view(m_pixels.get(), m_width, m_height, static_cast<qsizetype>(m_stride),
                QImage::Format_BGR888);
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFont qfont = toQFont(m_font);
    // Declared after the view, so the painter is destroyed first; a QPainter must finish before
    // its paint device goes away.
    QPainter painter(&view);
    painter.setFont(qfont);
    const QFontMetrics metrics = painter.fontMetrics();
    if (!m_brushClear) {
        const Rgb b = resolveColour(m_brushColour, *m_scheme);
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(line), metrics.height()),
                         QColor(b.r, b.g, b.b));
    }
    const Rgb c = resolveColour(m_font.colour, *m_scheme);
    painter.setPen(QColor(c.r, c.g, c.b));
    // Qt places text by its baseline, so the ascent is added to make y the top of the cell.
    painter.drawText(QPoint(x, y + metrics.ascent()), line);
}

void Raster::stretchDraw(Rect rect, const Raster& source) {
    const std::int64_t rw = std::int64_t{rect.right} - rect.left;
    const std::int64_t rh = std::int64_t{rect.bottom} - rect.top;
    if (rw <= 0 || rh <= 0 || source.m_pixels == nullptr || m_pixels == nullptr) {
        return;
    }
    const auto [x0, x1] = clipSpan(rect.left, rect.right, m_width);
    const auto [y0, y1] = clipSpan(rect.top, rect.bottom, m_height);
    // Each target pixel takes the source pixel under its centre.
    std::vector<std::int64_t> sourceOffset(static_cast<std::size_t>(std::max(0, x1 - x0)));
    for (std::int32_t x = x0; x < x1; ++x) {
        // Doubling both sides keeps the half-pixel centre in integers. Scaling 4 source columns to
        // 2 picks (1 * 4) / 4 = 1 and (3 * 4) / 4 = 3. Offsets count from the unclipped left edge,
        // so clipping does not shift the image.
        const std::int64_t sx =
            ((2 * (x - std::int64_t{rect.left}) + 1) * source.m_width) / (2 * rw);
        sourceOffset[static_cast<std::size_t>(x - x0)] = 3 * sx;
    }
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::int64_t sy =
            ((2 * (y - std::int64_t{rect.top}) + 1) * source.m_height) / (2 * rh);
        const std::uint8_t* from = source.m_pixels.get() + source.m_stride * sy;
        std::uint8_t* to = m_pixels.get() + m_stride * y + 3 * std::int64_t{x0};
        for (const std::int64_t offset : sourceOffset) {
            to[0] = from[offset];
            to[1] = from[offset + 1];
            to[2] = from[offset + 2];
            to += 3;
        }
    }
}

void Raster::drawOnto(Raster& target, std::int32_t x, std::int32_t y) const {
    if (m_pixels == nullptr || target.m_pixels == nullptr) {
        return;
    }
    const auto [tx0, tx1] = clipSpan(x, std::int64_t{x} + m_width, target.m_width);
    const auto [ty0, ty1] = clipSpan(y, std::int64_t{y} + m_height, target.m_height);
    if (tx0 >= tx1 || ty0 >= ty1) {
        return;
    }
    // Skips the source columns cut off on the left: drawn at x = -5, the first column used is 5.
    const std::int64_t sx0 = std::int64_t{tx0} - x;
    const auto rowBytes = static_cast<std::size_t>(3 * (tx1 - tx0));
    // Read once before any pixel is written, so the key stays the same for the whole draw.
    const Rgb key = transparentColour();
    for (std::int32_t ty = ty0; ty < ty1; ++ty) {
        const std::uint8_t* from = m_pixels.get() + m_stride * (ty - std::int64_t{y}) + 3 * sx0;
        std::uint8_t* to = target.m_pixels.get() + target.m_stride * ty + 3 * std::int64_t{tx0};
        if (!m_transparent) {
            std::memmove(to, from, rowBytes);
            continue;
        }
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            if (from[i] != key.b || from[i + 1] != key.g || from[i + 2] != key.r) {
                to[i] = from[i];
                to[i + 1] = from[i + 1];
                to[i + 2] = from[i + 2];
            }
        }
    }
}

// Brush, pen, font and scheme stay as they are; only the picture itself is replaced.
void Raster::assign(const Raster& other) {
    if (this == &other) {
        return;
    }
    const auto bytes = static_cast<std::size_t>(other.m_stride * other.m_height);
    PixelBuffer pixels = allocatePixels(bytes);
    if (pixels) {
        // Copies whole rows with their padding, which works because the stride is taken over too.
        std::memcpy(pixels.get(), other.m_pixels.get(), bytes);
    }
    m_pixels = std::move(pixels);
    m_width = other.m_width;
    m_height = other.m_height;
    m_stride = other.m_stride;
    m_transparent = other.m_transparent;
    m_palette = other.m_palette;
}

void Raster::assign(Raster&& other) {
    if (this == &other) {
        return;
    }
    m_pixels = std::move(other.m_pixels);
    // The sizes are reset along with the moved buffer, so the source becomes a consistent empty
    // raster and does not claim rows it no longer holds.
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_stride = std::exchange(other.m_stride, 0);
    m_transparent = other.m_transparent;
    m_palette = std::move(other.m_palette);
}

}  // namespace quorlen
