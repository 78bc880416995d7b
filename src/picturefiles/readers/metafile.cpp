// Metafiles. Enhanced Metafiles are played by our own small player, which draws the bitmap
// records and the basic shapes; Windows metafiles go to GraphicsMagick's WMF coder.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "picturefiles/readers/readers.h"
#include "picturefiles/rgbapicture.h"
#include "raster/limits.h"

namespace quorlen {
namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// An inch is 2540 hundredths of a millimetre, so a frame 21000 wide (210 mm) comes to 793.7 and is
// rounded to 794 pixels.
constexpr double kPixelsPerHundredthMm = 96.0 / 2540.0;

// A metafile states its size in its header and a tiny file can claim any; its canvas is held
// to what a drawing at screen resolution needs, unless the file holds data enough for a larger
// one (a page written as a metafile carries its pixels).
bool canvasFits(std::int64_t w, std::int64_t h, std::uint64_t fileBytes) {
    const Limits& l = limits();
    // The sides are tested before the product. A size taken from the header's bounds can reach
    // 2^32 a side, and w * h would then overflow; the short circuit forms the product only from
    // sides already within the limit.
    if (w <= l.metafileCanvasSide && h <= l.metafileCanvasSide && w * h <= l.metafileCanvasPixels) {
        return true;
    }
    // The file size is capped before the signed cast, which also bounds the product below. A
    // caller that passes 0 bytes closes this second way in, because no positive area is at or
    // below zero.
    const auto bytes =
        static_cast<std::int64_t>(std::min<std::uint64_t>(fileBytes, l.maxFileBytes));
    return w <= l.maxSide && h <= l.maxSide && w * h <= l.maxPixels &&
           w * h <= l.metafilePixelsPerByte * bytes;
}

// The values are the record type numbers as stored in the file, so a type read as a plain integer
// is compared with them directly. Header and Eof are dealt with in play(); the others are the
// cases of playRecord().
enum Record : std::uint32_t {
    Header = 1,
    Polygon = 3,
    Polyline = 4,
    Eof = 14,
    SetWindowExt = 9,
    SetWindowOrg = 10,
    SetViewportExt = 11,
    SetViewportOrg = 12,
    SetMapMode = 17,
    MoveTo = 27,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrush = 39,
    DeleteObject = 40,
    Ellipse = 42,
    Rectangle = 43,
    LineTo = 54,
    BitBlt = 76,
    StretchDIBits = 81,
    Polygon16 = 86,
    TransparentBlt = 116,
    Polyline16 = 87,
};

// Red sits in the lowest byte, the reverse of QRgb: 0x00FF8040 gives red 0x40, green 0x80 and blue
// 0xFF. The top byte is ignored.
QColor fromColorRef(std::uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// A device-independent bitmap (BITMAPINFO and bits) of a record, read in bands so that a large
// bitmap never stands in memory in full a second time.
class Dib {
public:
    // Nothing for a bitmap we cannot read.
    static std::optional<Dib> parse(Bytes record, std::uint32_t offInfo, std::uint32_t sizeInfo,
                                    std::uint32_t offBits, std::uint32_t sizeBits) {
        // The sums are made in 64 bits, since a 32-bit offset plus size could wrap round and pass.
        // The minimum of 40 covers the fixed header fields read below, which take 36 bytes up to
        // the colour count.
        if (std::uint64_t{offInfo} + sizeInfo > record.size() ||
            std::uint64_t{offBits} + sizeBits > record.size() || sizeInfo < 40) {
            return std::nullopt;
        }
        ByteReader info(record.subspan(offInfo, sizeInfo), "EMF");
        const std::uint32_t headerSize = info.u32le();
        const std::int32_t width = info.i32le();
        const std::int32_t rawHeight = info.i32le();
        info.u16le();
        const std::uint16_t bitCount = info.u16le();
        const std::uint32_t compression = info.u32le();
        // Passes over the stated image size and the two resolutions. The size of the bits is
        // worked out from width, height and depth instead.
        info.skip(12);
        std::uint32_t used = info.u32le();
        // INT32_MIN is refused because it has no positive counterpart and the negation below would
        // overflow. Only uncompressed rows at these five depths get through, and pixel() relies on
        // that.
        if (headerSize < 40 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN ||
            compression != 0 ||
            (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)) {
            return std::nullopt;
        }
        Dib dib;
        dib.m_width = width;
        // The sign of the height gives the row order: positive means the last row is stored first,
        // negative means top to bottom. From here on m_height is positive.
        dib.m_bottomUp = rawHeight > 0;
        dib.m_height = dib.m_bottomUp ? rawHeight : -rawHeight;
        dib.m_bitCount = bitCount;
        checkImageSize(width, dib.m_height);
        if (bitCount <= 8) {
            // A count of 0 stands for a full table, so 16 entries at 4 bits. A larger count than
            // the depth can address is cut down, for example 300 to 256 at 8 bits.
            const std::uint32_t entries =
                used == 0 ? (1u << bitCount) : std::min(used, 1u << bitCount);
            // The colour table begins after the header's own stated size, which may be more than
            // 40. Its entries are blue, green, red and an unused byte.
            info.seek(headerSize);
            for (std::uint32_t i = 0; i < entries; ++i) {
                const Bytes e = info.take(4);
                dib.m_colours.push_back(qRgb(e[2], e[1], e[0]));
            }
            // Padding with black makes every index the depth can express valid, so pixel() needs
            // no range check. A 4-bit bitmap with 3 colours ends up with 16 entries, 13 of them
            // black.
            dib.m_colours.resize(std::size_t{1} << bitCount, qRgb(0, 0, 0));
        }
        // Rows are padded to whole 32-bit units. Five pixels at 24 bits are 120 bits, and (120 +
        // 31) / 32 * 4 gives 16 bytes.
        dib.m_stride = (std::uint64_t{static_cast<std::uint32_t>(width)} * bitCount + 31) / 32 * 4;
        // Once the record is known to hold all the rows, band() can compute row addresses without
        // testing them.
        if (dib.m_stride * static_cast<std::uint64_t>(dib.m_height) > sizeBits) {
            return std::nullopt;
        }
        dib.m_bits = record.data() + offBits;
        return dib;
    }

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }

    // Rows y .. y + rows - 1 of the columns x .. x + w - 1; pixels of the key colour, if given,
    // come out transparent.
    QImage band(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t rows,
                std::optional<QRgb> key) const {
        // The caller must keep the rectangle inside the bitmap, as drawBitmap() does; nothing is
        // checked here. The alpha format is used only with a key, since otherwise every pixel is
        // opaque.
        QImage image(w, rows, key ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (std::int32_t r = 0; r < rows; ++r) {
            // Rows are counted from the top of the picture. In a bottom-up bitmap 10 rows high,
            // row 0 is therefore fetched from stored row 9.
            const std::int32_t from = y + r;
            const std::uint8_t* row =
                m_bits +
                m_stride * static_cast<std::uint64_t>(m_bottomUp ? m_height - 1 - from : from);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(r));
            for (std::int32_t i = 0; i < w; ++i) {
                out[i] = pixel(row, x + i);
                // The alpha byte is masked off on both sides so that only the colour decides. Zero
                // is fully transparent in ARGB32.
                if (key && (out[i] & 0xFFFFFF) == (*key & 0xFFFFFF)) {
                    out[i] = 0;
                }
            }
        }
        return image;
    }

private:
    // The result is opaque at every depth; the fourth byte of a 32-bit pixel is not taken as
    // alpha.
    QRgb pixel(const std::uint8_t* row, std::int32_t x) const {
        switch (m_bitCount) {
            case 32:
            case 24: {
                const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * (m_bitCount / 8);
                return qRgb(p[2], p[1], p[0]);
            }
            case 8:
                return m_colours[row[x]];
            case 4:
                // The left pixel of each pair is in the high four bits: x = 3 reads the low half
                // of byte 1.
                return m_colours[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F];
            default:
                // Only 1-bit bitmaps reach this, as parse() admits no other depth. The leftmost
                // pixel is the top bit, so x = 10 reads byte 1 shifted right by 5.
                return m_colours[(row[x / 8] >> (7 - x % 8)) & 1];
        }
    }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    bool m_bottomUp = true;
    std::uint16_t m_bitCount = 24;
    std::vector<QRgb> m_colours;
    std::uint64_t m_stride = 0;
    // Points into the record's bytes and owns nothing, so a Dib must not outlive the file data it
    // was parsed from. The colours, in contrast, are copied.
    const std::uint8_t* m_bits = nullptr;
};

// Plays one file onto one canvas. play() reads the header, fixes the origin and scale, and hands
// the records in file order to playRecord(), which either changes the mapping, the objects or the
// current point, or draws through m_painter. Each record thus depends on the state left by those
// before it. The state and the work count are not reset, so a player serves for a single play().
class EmfPlayer {
public:
    EmfPlayer(Bytes bytes) : m_bytes(bytes) {}

    std::unique_ptr<Picture> play() {
        ByteReader in(m_bytes, "EMF");
        if (in.u32le() != Header) {
            in.fail();
        }
        const std::uint32_t headerSize = in.u32le();
        std::int32_t bounds[4], frame[4];
        for (auto& v : bounds)
            v = in.i32le();
        for (auto& v : frame)
            v = in.i32le();
        // The signature stands at offset 40, after type, size and the two rectangles. The header
        // must reach 88 bytes because the four device fields read from offset 72 end there.
        if (in.u32le() != kEmfSignature || headerSize < 88) {
            in.fail();
        }
        in.seek(72);
        const std::int32_t deviceW = in.i32le(), deviceH = in.i32le();
        const std::int32_t mmW = in.i32le(), mmH = in.i32le();

        // The picture's size is its frame, in 0.01 mm, at 96 pixels an inch.
        const double frameW = static_cast<double>(frame[2]) - frame[0];
        // Widening to double before subtracting keeps extreme 32-bit edges from overflowing.
        const double frameH = static_cast<double>(frame[3]) - frame[1];
        std::int64_t w = std::llround(frameW * kPixelsPerHundredthMm);
        std::int64_t h = std::llround(frameH * kPixelsPerHundredthMm);
        // If either side of the frame is empty, both sides come from the bounds. Those include
        // their last pixel, hence the + 1: 0 to 99 is 100 pixels.
        if (w <= 0 || h <= 0) {
            w = std::int64_t{bounds[2]} - bounds[0] + 1;
            h = std::int64_t{bounds[3]} - bounds[1] + 1;
        }
        if (w <= 0 || h <= 0 || !canvasFits(w, h, in.size())) {
            in.fail();
        }
        // Reference-device units per 0.01 mm place the frame in record coordinates.
        const double unitsX =
            deviceW > 0 && mmW > 0 ? deviceW / (mmW * 100.0) : kPixelsPerHundredthMm;
        const double unitsY =
            deviceH > 0 && mmH > 0 ? deviceH / (mmH * 100.0) : kPixelsPerHundredthMm;
        // Each axis decides for itself. Without a frame extent it takes the pixel size as it is,
        // which makes the scale 1 and the origin the edge of the bounds. Either way the divisor
        // below is positive.
        const double frameDeviceW = frameW > 0 ? frameW * unitsX : static_cast<double>(w);
        const double frameDeviceH = frameH > 0 ? frameH * unitsY : static_cast<double>(h);
        m_originX = frameW > 0 ? frame[0] * unitsX : bounds[0];
        m_originY = frameH > 0 ? frame[1] * unitsY : bounds[1];
        // For a device of 3840 pixels over 508 mm, a frame 2540 wide covers 2540 * 3840 / 50800 =
        // 192 device units. The picture is 96 pixels wide, so the scale is 0.5.
        m_scaleX = static_cast<double>(w) / frameDeviceW;
        m_scaleY = static_cast<double>(h) / frameDeviceH;

        // The records paint straight into the picture: blue, green, red, alpha bytes are what
        // ARGB32 holds on a little-endian machine, and new pixels are transparent.
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        // The canvas, and a band of a bitmap drawn on it (a few megapixels, as the painter
        // transforms it).
        constexpr std::int64_t kBandBytes = std::int64_t{64} << 20;
        // The share is taken before the picture is allocated, and it is passed on together with
        // the picture at the end.
        MemoryReservation memory =
            reserveDecoding(4 * w * h + kBandBytes, keptDecodingBytes(w, h, 4));
        auto picture = std::make_unique<RgbaPicture>(static_cast<std::int32_t>(w),
                                                     static_cast<std::int32_t>(h));
        // The image wraps the picture's own buffer instead of copying it, treating the rows as
        // contiguous at 4 * w bytes each. The picture must stay alive while anything is drawn.
        QImage canvas(picture->row(0), static_cast<int>(w), static_cast<int>(h),
                      static_cast<qsizetype>(4 * w), QImage::Format_ARGB32);
        {
            // The enclosing block ends the painter, and with it all drawing, before the picture is
            // handed over.
            QPainter painter(&canvas);
            m_painter = &painter;
            m_canvas = QRectF(0, 0, static_cast<double>(w), static_cast<double>(h));
            // A metafile starts out with a black pen and a white brush, which apply to shapes
            // drawn before any object is selected. Qt draws a pen of width 0 one pixel wide.
            painter.setPen(QPen(Qt::black, 0));
            painter.setBrush(Qt::white);
            in.seek(headerSize);
            // Eight bytes are the least a record needs for its type and size. A shorter tail ends
            // the loop quietly, so a file without an end record still gives a picture.
            while (in.remaining() >= 8) {
                const std::size_t start = in.position();
                const std::uint32_t type = in.u32le();
                const std::uint32_t size = in.u32le();
                // The minimum also guarantees progress: a record of size 0 would be read again and
                // again from the same position.
                if (size < 8 || size % 4 != 0) {
                    in.fail();
                }
                // The record is taken again from its first byte because the bitmap offsets inside
                // it count from there. The reader then stands at the next record, however much of
                // this one playRecord() uses.
                in.seek(start);
                const Bytes record = in.take(size);
                if (type == Eof) {
                    break;
                }
                playRecord(type, record);
            }
        }
        return holding(std::move(picture), std::move(memory), 4);
    }

private:
    // isPen tells which of the two members counts; the other keeps its default value.
    struct Object {
        bool isPen;
        QPen pen;
        QBrush brush;
    };

    // Logical to device coordinates; only the scalable mapping modes use the extents.
    QPointF map(double x, double y) const {
        // A window extent of 0 falls back to a ratio of 1 instead of a division by zero. With a
        // window extent of 1000, a viewport extent of 500, all origins 0 and a scale of 0.5, x =
        // 200 becomes 100 device units and then pixel 50.
        const bool scalable = m_mapMode == 7 || m_mapMode == 8;
        const double rx = scalable && m_winExtX != 0 ? m_viewExtX / m_winExtX : 1.0;
        const double ry = scalable && m_winExtY != 0 ? m_viewExtY / m_winExtY : 1.0;
        const double dx = m_viewOrgX + (x - m_winOrgX) * rx;
        const double dy = m_viewOrgY + (y - m_winOrgY) * ry;
        return {(dx - m_originX) * m_scaleX, (dy - m_originY) * m_scaleY};
    }
    // Extents may be negative and axes may be flipped, so the mapped corners can come in any
    // order. Normalising gives the positive width and height that the area counts need.
    QRectF mapRect(double l, double t, double r, double b) const {
        return QRectF(map(l, t), map(r, b)).normalized();
    }

    // The top bit only marks a stock handle and is removed. Entries 0 to 5 are brushes and 6 to 8
    // pens; other stock objects leave the painter unchanged.
    void selectStock(std::uint32_t index) {
        switch (index & 0x7FFFFFFF) {
            case 0:
                m_painter->setBrush(Qt::white);
                break;
            case 1:
                m_painter->setBrush(QColor(192, 192, 192));
                break;
            case 2:
                m_painter->setBrush(QColor(128, 128, 128));
                break;
            case 3:
                m_painter->setBrush(QColor(64, 64, 64));
                break;
            case 4:
                m_painter->setBrush(Qt::black);
                break;
            case 5:
                m_painter->setBrush(Qt::NoBrush);
                break;
            case 6:
                m_painter->setPen(QPen(Qt::white, 0));
                break;
            case 7:
                m_painter->setPen(QPen(Qt::black, 0));
                break;
            case 8:
                m_painter->setPen(Qt::NoPen);
                break;
            default:
                break;
        }
    }

    // Coordinate is the stored width of one number, 16 or 32 bits. The points come back already
    // mapped to canvas pixels.
    template <typename Coordinate>
    QPolygonF points(ByteReader& in) {
        in.skip(16);  // bounds
        const std::uint32_t count = in.u32le();
        // Dividing the bytes left avoids an overflowing product and stops a false count from
        // driving the reserve below. With 40 bytes left, at most 10 points of 16 bits are
        // accepted.
        if (count > in.remaining() / (2 * sizeof(Coordinate))) {
            in.fail();
        }
        QPolygonF polygon;
        polygon.reserve(static_cast<qsizetype>(count));
        for (std::uint32_t i = 0; i < count; ++i) {
            const double x = sizeof(Coordinate) == 2 ? in.i16le() : in.i32le();
            const double y = sizeof(Coordinate) == 2 ? in.i16le() : in.i32le();
            polygon << map(x, y);
        }
        return polygon;
    }

    void playRecord(std::uint32_t type, Bytes record) {
        ByteReader in(record, "EMF");
        // Steps over the type and size that play() has already read.
        in.skip(8);
        switch (type) {
            case SetWindowExt:
                m_winExtX = in.i32le();
                m_winExtY = in.i32le();
                break;
            case SetWindowOrg:
                m_winOrgX = in.i32le();
                m_winOrgY = in.i32le();
                break;
            case SetViewportExt:
                m_viewExtX = in.i32le();
                m_viewExtY = in.i32le();
                break;
            case SetViewportOrg:
                m_viewOrgX = in.i32le();
                m_viewOrgY = in.i32le();
                break;
            case SetMapMode:
                m_mapMode = in.u32le();
                break;
            case CreatePen: {
                const std::uint32_t handle = in.u32le();
                const std::uint32_t style = in.u32le();
                const std::int32_t width = in.i32le();
                in.i32le();
                const QColor colour = fromColorRef(in.u32le());
                // Style 5 is the pen that draws nothing. A negative width is raised to 0, which
                // gives the one-pixel line.
                QPen pen = (style & 0x0F) == 5 ? QPen(Qt::NoPen)
                                               : QPen(colour, std::max(0.0, width * m_scaleX));
                store(handle, {true, pen, {}});
                break;
            }
            case CreateBrush: {
                const std::uint32_t handle = in.u32le();
                const std::uint32_t style = in.u32le();
                const QColor colour = fromColorRef(in.u32le());
                // Style 1 is the hollow brush; any other style is painted as a solid fill of its
                // colour.
                store(handle, {false, {}, style == 1 ? QBrush(Qt::NoBrush) : QBrush(colour)});
                break;
            }
            case SelectObject: {
                const std::uint32_t handle = in.u32le();
                if (handle & 0x80000000u) {
                    selectStock(handle);
                } else if (auto it = m_objects.find(handle); it != m_objects.end()) {
                    if (it->second.isPen) {
                        m_painter->setPen(it->second.pen);
                    } else {
                        m_painter->setBrush(it->second.brush);
                    }
                }
                break;
            }
            case DeleteObject:
                // The painter keeps its own copy of a pen or brush, so deleting the selected
                // object does not disturb later drawing.
                m_objects.erase(in.u32le());
                break;
            case Rectangle:
            case Ellipse: {
                const std::int32_t l = in.i32le(), t = in.i32le(), r = in.i32le(), b = in.i32le();
                const QRectF box = mapRect(l, t, r, b);
                // Charged before the drawing call, as in the other drawing branches, so that the
                // limit is tested before the time is spent.
                charge(shapeArea(box));
                type == Rectangle ? m_painter->drawRect(box) : m_painter->drawEllipse(box);
                break;
            }
            case MoveTo:
                m_position = map(in.i32le(), in.i32le());
                break;
            case LineTo: {
                const QPointF to = map(in.i32le(), in.i32le());
                charge(strokeArea(QPolygonF({m_position, to})));
                m_painter->drawLine(m_position, to);
                m_position = to;
                break;
            }
            case Polygon:
                drawPolygon(points<std::int32_t>(in));
                break;
            case Polyline:
                drawPolyline(points<std::int32_t>(in));
                break;
            case Polygon16:
                drawPolygon(points<std::int16_t>(in));
                break;
            case Polyline16:
                drawPolyline(points<std::int16_t>(in));
                break;
            case StretchDIBits: {
                in.skip(16);
                const std::int32_t x = in.i32le(), y = in.i32le();
                const std::int32_t xSrc = in.i32le(), ySrc = in.i32le();
                const std::int32_t cxSrc = in.i32le(), cySrc = in.i32le();
                const std::uint32_t offInfo = in.u32le(), sizeInfo = in.u32le();
                const std::uint32_t offBits = in.u32le(), sizeBits = in.u32le();
                // The colour usage and the raster operation lie between the bitmap offsets and the
                // target size.
                in.skip(8);
                const std::int32_t cx = in.i32le(), cy = in.i32le();
                drawBitmap(record, offInfo, sizeInfo, offBits, sizeBits,
                           mapRect(x, y, static_cast<double>(x) + cx, static_cast<double>(y) + cy),
                           Span{xSrc, ySrc, cxSrc, cySrc});
                break;
            }
            case BitBlt: {
                in.skip(16);
                const std::int32_t x = in.i32le(), y = in.i32le();
                const std::int32_t cx = in.i32le(), cy = in.i32le();
                in.skip(4);
                const std::int32_t xSrc = in.i32le(), ySrc = in.i32le();
                // Passes over the source transform, the background colour and the colour usage.
                in.skip(24 + 4 + 4);
                const std::uint32_t offInfo = in.u32le(), sizeInfo = in.u32le();
                const std::uint32_t offBits = in.u32le(), sizeBits = in.u32le();
                const QRectF target =
                    mapRect(x, y, static_cast<double>(x) + cx, static_cast<double>(y) + cy);
                if (sizeInfo == 0) {
                    charge(visibleArea(target));
                    m_painter->fillRect(target, m_painter->brush());  // a pattern fill
                } else {
                    // This record has no source size of its own, so the target's logical size
                    // serves for both.
                    drawBitmap(record, offInfo, sizeInfo, offBits, sizeBits, target,
                               Span{xSrc, ySrc, cx, cy});
                }
                break;
            }
            case TransparentBlt: {
                in.skip(16);
                const std::int32_t x = in.i32le(), y = in.i32le();
                const std::int32_t cx = in.i32le(), cy = in.i32le();
                // The transparent colour sits where BitBlt has its raster operation. Only its 24
                // colour bits are kept.
                const std::uint32_t key = in.u32le() & 0xFFFFFF;
                const std::int32_t xSrc = in.i32le(), ySrc = in.i32le();
                in.skip(24 + 4 + 4);
                const std::uint32_t offInfo = in.u32le(), sizeInfo = in.u32le();
                const std::uint32_t offBits = in.u32le(), sizeBits = in.u32le();
                const std::int32_t cxSrc = in.i32le(), cySrc = in.i32le();
                drawBitmap(record, offInfo, sizeInfo, offBits, sizeBits,
                           mapRect(x, y, static_cast<double>(x) + cx, static_cast<double>(y) + cy),
                           Span{xSrc, ySrc, cxSrc, cySrc}, key);
                break;
            }
            default:
                break;  // records that change nothing we draw
        }
    }

    void drawPolygon(const QPolygonF& polygon) {
        // With a hollow brush only the outline costs anything.
        const bool filled = m_painter->brush().style() != Qt::NoBrush;
        charge((filled ? visibleArea(polygon.boundingRect()) : 0.0) + strokeArea(polygon));
        m_painter->drawPolygon(polygon);
    }
    void drawPolyline(const QPolygonF& polygon) {
        charge(strokeArea(polygon));
        m_painter->drawPolyline(polygon);
    }

    void store(std::uint32_t handle, Object object) {
        // The limit concerns new handles only. Redefining an existing one does not grow the map
        // and is still accepted when it is full.
        if (static_cast<std::int64_t>(m_objects.size()) >= limits().metafileMaxObjects &&
            !m_objects.count(handle)) {
            invalidFormat("EMF");
        }
        m_objects[handle] = std::move(object);
    }

    // Draws a bitmap of the record; pixels of the key colour (a COLORREF), if given, are left
    // out.
    // A source rectangle as the record gives it, checked against the bitmap before use.
    struct Span {
        std::int32_t x, y, w, h;
    };

    void drawBitmap(Bytes record, std::uint32_t offInfo, std::uint32_t sizeInfo,
                    std::uint32_t offBits, std::uint32_t sizeBits, const QRectF& target, Span span,
                    std::optional<std::uint32_t> key = std::nullopt) {
        const std::optional<Dib> dib = Dib::parse(record, offInfo, sizeInfo, offBits, sizeBits);
        // A bitmap that cannot be read, or a source rectangle that leaves it, skips this record
        // and the rest of the file is still played. Columns 90 to 109 of a bitmap 100 wide are
        // refused as 110 > 100. The sums are 64-bit so they cannot wrap, and band() depends on
        // this test.
        if (!dib || span.w <= 0 || span.h <= 0 || span.x < 0 || span.y < 0 ||
            std::int64_t{span.x} + span.w > dib->width() ||
            std::int64_t{span.y} + span.h > dib->height()) {
            return;
        }
        // Source pixels are counted as well as painted ones, since a huge bitmap shrunk to a small
        // target must still be converted in full.
        charge(static_cast<double>(span.w) * span.h + visibleArea(target));
        const std::optional<QRgb> keyed =
            key ? std::optional<QRgb>(fromColorRef(*key).rgb()) : std::nullopt;
        // Bands of a few megabytes, each drawn into its share of the target; bands that meet
        // share their edge, so every target pixel is painted from exactly one band.
        const std::int32_t bandRows = std::max<std::int32_t>(1, (1 << 22) / span.w);
        // At 4096 columns a band has 4194304 / 4096 = 1024 rows, so 3000 rows are drawn as 1024,
        // 1024 and 952.
        for (std::int32_t b = 0; b < span.h; b += bandRows) {
            const std::int32_t rows = std::min(bandRows, span.h - b);
            // Both edges are computed from the whole target, not added up band by band, so the
            // bottom of one band is the very value used as the top of the next. On a target 300
            // high starting at 0, the first of those bands ends at 102.4.
            const double top = target.top() + target.height() * b / span.h;
            const double bottom = target.top() + target.height() * (b + rows) / span.h;
            m_painter->drawImage(QRectF(target.left(), top, target.width(), bottom - top),
                                 dib->band(span.x, span.y + b, span.w, rows, keyed),
                                 QRectF(0, 0, span.w, rows));
        }
    }

    // The pixels of the canvas that a shape's box covers.
    double visibleArea(const QRectF& box) const {
        // A box wholly outside the canvas has no valid intersection and counts as 0; one larger
        // than the canvas counts no more than the canvas.
        const QRectF seen = box.intersected(m_canvas);
        return seen.isValid() ? seen.width() * seen.height() : 0.0;
    }
    // The pixels a stroke along the polygon touches: its length by the pen's width.
    double strokeArea(const QPolygonF& polygon) const {
        const double diagonal = std::hypot(m_canvas.width(), m_canvas.height());
        double length = 0;
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            const QPointF d = polygon[i] - polygon[i - 1];
            // No segment can show more than the canvas diagonal, so far-off points do not inflate
            // the cost. On a 300 by 400 canvas, one segment 10000 long with a pen 3 wide counts
            // 500 * 3 + 2 = 1502.
            length += std::min(diagonal, std::hypot(d.x(), d.y()));
        }
        // The pen counts as at least one pixel wide, because width 0 still draws. Adding the
        // number of points gives segments of no length a cost too.
        return length * std::max(1.0, m_painter->pen().widthF()) +
               static_cast<double>(polygon.size());
    }
    double shapeArea(const QRectF& box) const {
        if (m_painter->brush().style() != Qt::NoBrush) {
            return visibleArea(box);
        }
        // The rectangle becomes a closed polygon of five points, so all four edges are counted.
        return strokeArea(QPolygonF(box));
    }
    // Counts the drawing work of a record against the budget of the whole file: a small file
    // of many large shapes could otherwise keep the reader busy for hours.
    void charge(double pixels) {
        m_work += pixels + kRecordWork;
        if (m_work > static_cast<double>(limits().metafileWorkPixels)) {
            workLimitExceeded("EMF");
        }
    }
    // Added on every charge, so that shapes which cover nothing still use up the budget: 1000 of
    // them off the canvas count 256000.
    static constexpr double kRecordWork = 256;

    Bytes m_bytes;
    // Refers to the painter local to play() and is valid only while the records are being played.
    QPainter* m_painter = nullptr;
    QRectF m_canvas;
    double m_work = 0;
    std::map<std::uint32_t, Object> m_objects;
    // Kept in canvas pixels, after mapping.
    QPointF m_position;
    // The origin is in device units and is subtracted before scaling.
    double m_originX = 0, m_originY = 0, m_scaleX = 1, m_scaleY = 1;
    double m_winOrgX = 0, m_winOrgY = 0, m_winExtX = 1, m_winExtY = 1;
    std::uint32_t m_mapMode = 1;
    double m_viewOrgX = 0, m_viewOrgY = 0, m_viewExtX = 1, m_viewExtY = 1;
};

}  // namespace

std::unique_ptr<Picture> readEnhancedMetafile(Bytes bytes) {
    return EmfPlayer(bytes).play();
}

std::unique_ptr<Picture> readMetafile(Bytes bytes) {
    // The record type alone would not be enough to tell the kinds apart by its first two bytes: a
    // plain Windows metafile can also begin with 1, 0, but its header size follows there. The
    // signature at offset 40 settles it, hence the 44 bytes.
    if (bytes.size() >= 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 &&
        bytes[40] == 0x20 && bytes[41] == 0x45 && bytes[42] == 0x4D && bytes[43] == 0x46) {
        return readEnhancedMetafile(bytes);
    }
    // A placeable Windows metafile states its bounding box and units per inch; the picture is
    // drawn at 96 pixels an inch, so an absurd box or a zero unit is refused before drawing.
    ByteReader in(bytes, "WMF");
    // The length test comes first so that nothing is read from a shorter file. Without the
    // placeable key there is no box to check, and the bytes go straight to the coder.
    if (bytes.size() >= 22 && in.u32le() == 0x9AC6CDD7) {
        in.u16le();
        const std::int64_t left = in.i16le(), top = in.i16le();
        const std::int64_t right = in.i16le(), bottom = in.i16le();
        const std::int64_t inch = in.u16le();
        if (inch == 0) {
            in.fail();
        }
        // The edges may come in either order, hence the absolute value. A box 2880 units wide at
        // 1440 to the inch gives 2880 * 96 / 1440 = 192 pixels.
        const std::int64_t w = std::abs(right - left) * 96 / inch;
        const std::int64_t h = std::abs(bottom - top) * 96 / inch;
        if (!canvasFits(w, h, 0)) {  // drawn by libwmf, which gets no larger canvas
            in.fail();
        }
    }
    // The coder receives the whole file, placeable header included. readWithMagick() sets a
    // density of 96x96 for this coder, the same resolution as in the size check above.
    return readWithMagick(bytes, "WMF", "WMF");
}

}  // namespace quorlen
