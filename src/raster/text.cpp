#include "raster/text.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <cstdlib>

namespace quorlen {
namespace {

// a * b / c rounded to the nearest whole number, halves away from zero.
std::int32_t mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) {
        return 0;
    }
    const std::int64_t product = a * b;
    const std::int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t q = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<std::int32_t>(negative ? -q : q);
}

}  // namespace

std::int32_t RasterFont::size() const {
    return -mulDiv(height, 72, pixelsPerInch);
}

void RasterFont::setSize(std::int32_t points) {
    height = -mulDiv(points, pixelsPerInch, 72);
}

QFont toQFont(const RasterFont& font) {
    QFont q(QString::fromStdString(font.face));
    q.setPixelSize(std::max(1, std::abs(font.height)));
    q.setBold(font.bold);
    q.setItalic(font.italic);
    q.setUnderline(font.underline);
    q.setStrikeOut(font.strikeOut);
    return q;
}

SizePair MeasureText(std::string_view text, const RasterFont& font) {
    if (text.empty()) {
        return {0, 0};
    }
    const QFontMetrics metrics(toQFont(font));
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return {metrics.horizontalAdvance(line), metrics.height()};
}

TextFitter::TextFitter(const RasterFont& font)
    : m_metrics(std::make_unique<QFontMetrics>(toQFont(font))) {}

TextFitter::~TextFitter() = default;

std::int32_t TextFitter::lineSpacing() const {
    return m_metrics->lineSpacing();
}

std::string TextFitter::elided(std::string_view text, std::int32_t width) const {
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (m_metrics->horizontalAdvance(line) <= width) {
        return std::string(text);
    }
    return m_metrics->elidedText(line, Qt::ElideRight, std::max(0, width)).toStdString();
}

}  // namespace quorlen
