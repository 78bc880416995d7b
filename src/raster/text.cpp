#include "raster/text.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

namespace quorlen {
namespace {

// a * b / c rounded to the nearest whole number, halves away from zero.
std::int32_t mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) {
        return 0;
    }
    // Works on magnitudes and restores the sign last, so both signs round alike. At 96 pixels an
    // inch, 10 points give 13.33, stored as -13; back again that is 9.75, so 10.
    const std::int64_t product = a * b;
    const std::int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t q = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<std::int32_t>(negative ? -q : q);
}

// The faces of the designed defaults and of the documents they come from, by the free faces
// with their metrics, which the package depends on (fonts-liberation2, fonts-dejavu-core).
struct Twin {
    std::string_view face, drawn;
};
constexpr Twin kTwins[] = {
    {"Arial", "Liberation Sans"},       {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"}, {"Lucida Sans Unicode", "DejaVu Sans"},
    {"Lucida Sans", "DejaVu Sans"},
};

bool installed(const QString& face) {
    // The installed faces themselves: the font system answers a match for any name.
    return QFontDatabase::families().contains(face, Qt::CaseInsensitive);
}

DrawnFace findDrawnFace(const std::string& face) {
    const QString asked = QString::fromStdString(face);
    for (const Twin& twin : kTwins) {
        const QString drawn = QString::fromUtf8(twin.drawn.data(), qsizetype(twin.drawn.size()));
        if (asked.compare(QString::fromUtf8(twin.face.data(), qsizetype(twin.face.size())),
                          Qt::CaseInsensitive) == 0 &&
            installed(drawn)) {
            return {drawn.toStdString(), true, false};
        }
    }
    if (installed(asked)) {
        return {face, false, false};
    }
    return {QFontInfo(QFont(asked)).family().toStdString(), true, true};
}

}  // namespace

DrawnFace drawnFace(const std::string& face) {
    // Every label and caption asks, from several threads; the installed faces do not change.
    static std::mutex lock;
    static std::map<std::string, DrawnFace> known;
    const std::lock_guard hold(lock);
    const auto found = known.find(face);
    if (found != known.end()) {
        return found->second;
    }
    return known.emplace(face, findDrawnFace(face)).first->second;
}

std::int32_t RasterFont::size() const {
    return -mulDiv(height, 72, pixelsPerInch);
}

void RasterFont::setSize(std::int32_t points) {
    height = -mulDiv(points, pixelsPerInch, 72);
}

QFont toQFont(const RasterFont& font) {
    QFont q(QString::fromStdString(drawnFace(font.face).face));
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
    // The height is the font's line height, whichever letters the text has.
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
