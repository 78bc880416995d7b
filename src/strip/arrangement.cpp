#include "strip/arrangement.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <numeric>

namespace quorlen {
namespace {

// Ratios beyond these are treated as these: a photograph a thousand times wider than high is
// already a line.
constexpr double kWidestRatio = 1000.0;

double ratioOf(SizePair s) {
    if (s.width <= 0 || s.height <= 0) {
        return 1.0;
    }
    return std::clamp(static_cast<double>(s.width) / s.height, 1.0 / kWidestRatio, kWidestRatio);
}

std::int32_t roundHalfAway(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

// The area the photographs may take: inside the margins, below the caption and, on aspect and
// justified pages, above the watermark's line.
Box photoArea(const Arrangement& a) {
    const std::int32_t top = a.marginY + std::max(0, a.captionHeight);
    const std::int32_t foot = a.kind == PageArrangement::Grid ? 0 : std::max(0, a.footHeight);
    return {a.marginX, top, a.pageWidth - a.marginX,
            std::max(top + 1, a.pageHeight - a.marginY - foot)};
}

struct AspectCells {
    std::int32_t width = 1, height = 1, rows = 1;
};

AspectCells aspectCells(const Arrangement& a) {
    const Box area = photoArea(a);
    const std::int32_t columns = std::max(1, a.columns);
    const std::int32_t areaH = std::max(1, area.height());
    const SizePair shape{std::max(1, a.cellShape.width), std::max(1, a.cellShape.height)};
    AspectCells c;
    const std::int32_t band = std::clamp(a.labelBand, 0, areaH - 1);
    c.width = std::max(1, a.cell > 0 ? a.cell : area.width() / columns);
    const std::int32_t photo =
        std::max(1, roundHalfAway(static_cast<double>(c.width) * shape.height / shape.width));
    c.height = photo + band;
    // Cells taller than the page shrink to its height, their photographs keeping the ratio.
    if (c.height > areaH) {
        c.height = areaH;
        c.width = std::max(
            1, roundHalfAway(static_cast<double>(areaH - band) * shape.width / shape.height));
    }
    c.rows = std::max(1, areaH / c.height);
    // A band under the photographs never costs a row (a film's strips on its sheet): the rows
    // the photographs alone take stay, in cells made smaller to hold the band too.
    const std::int32_t rowsWithout = std::max(1, areaH / photo);
    if (band > 0 && rowsWithout > c.rows) {
        c.rows = rowsWithout;
        c.height = areaH / c.rows;
        const std::int32_t room = std::max(1, c.height - band);
        c.width = std::min(c.width, std::max(1, roundHalfAway(static_cast<double>(room) *
                                                              shape.width / shape.height)));
    }
    return c;
}

struct Row {
    std::size_t first = 0, count = 0;
    double height = 0;  // the photographs' height in this row
    bool full = false;  // filled from margin to margin
};

// Rows from `first` with photographs added to each until its height, filled from margin to
// margin, is at most `target`; the run's last row keeps the target height. At most `maxRows`.
std::vector<Row> breakRows(std::span<const double> ratios, std::size_t first, double width,
                           double spacer, double target, std::size_t maxRows) {
    std::vector<Row> rows;
    std::size_t i = first;
    while (rows.size() < maxRows && i < ratios.size()) {
        Row row{.first = i};
        double sum = 0;
        for (;;) {
            sum += ratios[i + row.count];
            ++row.count;
            const double gaps = spacer * static_cast<double>(row.count - 1);
            row.height = (width - gaps) / sum;
            if (row.height <= target) {
                row.full = true;
                break;
            }
            // No room for one more photograph a pixel wide: the row is as full as it gets.
            if (gaps + spacer + static_cast<double>(row.count + 1) > width) {
                row.height = target;
                break;
            }
            if (i + row.count >= ratios.size()) {
                row.height = target;
                break;
            }
        }
        rows.push_back(row);
        i += row.count;
    }
    return rows;
}

std::int32_t rowPixels(const Row& row) {
    return std::max(1, static_cast<std::int32_t>(std::floor(row.height)));
}

std::vector<double> ratiosOf(std::span<const SizePair> sizes) {
    std::vector<double> ratios(sizes.size());
    std::ranges::transform(sizes, ratios.begin(), ratioOf);
    return ratios;
}

std::vector<Box> justifiedPlaces(const Arrangement& a, std::span<const double> ratios,
                                 std::size_t first) {
    const Box area = photoArea(a);
    const double width = std::max(1, area.width());
    const std::int32_t height = std::max(1, area.height());
    const double spacer = std::max(0, a.spacer);

    // The rows a page holds at about the square grid's cell (as many, or one more: never fewer,
    // so that a page holds about as many photographs as the grid's), each count with the row
    // height that shares the page's height among its rows: the count whose photographs cover
    // the most of the page, which wastes the least of it.
    const std::int32_t cell = a.cell > 0 ? a.cell : area.width() / std::max(1, a.columns);
    const auto around = static_cast<std::size_t>(
        std::max<long>(1, std::lround(static_cast<double>(height) / std::max(1, cell))));
    std::vector<Row> best;
    double bestCovered = -1;
    std::int64_t bestUnused = 0;
    // Each row's place takes the label's band under its photographs.
    const std::int32_t band = std::clamp(a.labelBand, 0, height - 1);
    for (std::size_t k = around; k <= around + 1; ++k) {
        const double target =
            (height - spacer * static_cast<double>(k - 1) - band * static_cast<double>(k)) /
            static_cast<double>(k);
        if (target < 1) {
            break;
        }
        std::vector<Row> rows = breakRows(ratios, first, width, spacer, target, k);
        std::int64_t used = 0;
        double covered = 0;
        for (const Row& row : rows) {
            used += rowPixels(row) + band;
            for (std::size_t j = row.first; j < row.first + row.count; ++j) {
                covered += ratios[j] * row.height * row.height;
            }
        }
        used += static_cast<std::int64_t>(spacer) * static_cast<std::int64_t>(rows.size() - 1);
        const std::int64_t unused = height - used;
        if (unused < 0) {
            continue;
        }
        if (covered > bestCovered || (covered == bestCovered && unused < bestUnused)) {
            best = std::move(rows);
            bestCovered = covered;
            bestUnused = unused;
        }
    }
    if (best.empty()) {
        // A page too small for any row still takes one photograph, at the area's size.
        best = breakRows(ratios, first, width, spacer, std::max(1, height - band), 1);
    }

    std::vector<Box> places;
    std::int32_t y = area.top + static_cast<std::int32_t>(bestUnused / 2);
    for (const Row& row : best) {
        const std::int32_t h = std::min(rowPixels(row), height - band);
        double x = 0;
        for (std::size_t j = 0; j < row.count; ++j) {
            const double right = x + ratios[row.first + j] * row.height;
            std::int32_t l = area.left + roundHalfAway(x);
            std::int32_t r = area.left + roundHalfAway(right);
            if (row.full && j + 1 == row.count) {
                r = area.right;
            }
            r = std::max(r, l + 1);
            places.push_back({l, y, r, y + h + band});
            x = right + spacer;
        }
        y += h + band + static_cast<std::int32_t>(spacer);
    }
    return places;
}

}  // namespace

Arrangement arrangementOf(const DerivedLayout& layout, PageArrangement kind, SizePair cellShape) {
    return {.kind = kind,
            .pageWidth = layout.PageWidthPx,
            .pageHeight = layout.PageHeightPx,
            .marginX = layout.MarginX,
            .marginY = layout.MarginY,
            .columns = layout.ColumnCount,
            .cell = layout.CellSize,
            .rows = layout.RowsPerPage,
            .spacer = layout.SpacerPx,
            .captionHeight = layout.CaptionHeight,
            .cellShape = cellShape};
}

std::optional<CellRatio> readCellRatio(std::string_view text) {
    if (text.size() == 4 && std::tolower(static_cast<unsigned char>(text[0])) == 'a' &&
        std::tolower(static_cast<unsigned char>(text[1])) == 'u' &&
        std::tolower(static_cast<unsigned char>(text[2])) == 't' &&
        std::tolower(static_cast<unsigned char>(text[3])) == 'o') {
        return CellRatio::Auto;
    }
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto side = [](std::string_view digits) -> std::optional<std::int32_t> {
        // Digits only: no sign, blank or fraction, and few enough that no overflow is possible.
        if (digits.empty() || digits.size() > 3 ||
            !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        std::int32_t value = 0;
        for (const char c : digits) {
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > kLargestCellRatioSide) {
            return std::nullopt;
        }
        return value;
    };
    const auto w = side(text.substr(0, colon));
    const auto h = side(text.substr(colon + 1));
    if (!w || !h || *w > *h * kLongestCellRatio || *h > *w * kLongestCellRatio) {
        return std::nullopt;
    }
    const std::int32_t common = std::gcd(*w, *h);
    return CellRatio{*w / common, *h / common};
}

std::string cellRatioText(CellRatio ratio) {
    if (ratio.isAuto()) {
        return "auto";
    }
    return std::to_string(ratio.width) + ":" + std::to_string(ratio.height);
}

SizePair cellShapeOf(CellRatio ratio, SizePair common) {
    if (!ratio.isAuto()) {
        return {ratio.width, ratio.height};
    }
    return common.width > 0 && common.height > 0 ? common : SizePair{1, 1};
}

SizePair commonRatio(std::span<const SizePair> sizes) {
    static constexpr std::array<SizePair, 7> kUsual{
        {{3, 2}, {4, 3}, {16, 9}, {16, 10}, {5, 4}, {1, 1}, {7, 5}}};
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> counts;
    std::vector<std::pair<std::int32_t, std::int32_t>> order;
    for (const SizePair& s : sizes) {
        if (s.width <= 0 || s.height <= 0) {
            continue;
        }
        const double r = static_cast<double>(s.width) / s.height;
        std::pair<std::int32_t, std::int32_t> key;
        bool snapped = false;
        for (const SizePair& u : kUsual) {
            for (const SizePair& v : {u, SizePair{u.height, u.width}}) {
                const double ur = static_cast<double>(v.width) / v.height;
                if (!snapped && std::abs(r / ur - 1.0) <= 0.02) {
                    key = {v.width, v.height};
                    snapped = true;
                }
            }
        }
        if (!snapped) {
            const std::int32_t g = std::gcd(s.width, s.height);
            key = {s.width / g, s.height / g};
        }
        if (counts[key]++ == 0) {
            order.push_back(key);
        }
    }
    if (order.empty()) {
        return {1, 1};
    }
    auto most = order.front();
    for (const auto& key : order) {
        if (counts[key] > counts[most]) {
            most = key;
        }
    }
    return {most.first, most.second};
}

std::int32_t photosPerPage(const Arrangement& a) {
    if (a.kind == PageArrangement::Aspect) {
        const AspectCells c = aspectCells(a);
        return std::max(1, a.columns) * c.rows;
    }
    return std::max(0, a.columns) * std::max(0, a.rows);
}

std::vector<Box> pagePlaces(const Arrangement& a, std::span<const SizePair> sizes,
                            std::size_t first) {
    if (first >= sizes.size()) {
        return {};
    }
    if (a.kind == PageArrangement::Justified) {
        return justifiedPlaces(a, ratiosOf(sizes), first);
    }
    return cellPlaces(a, sizes.size() - first);
}

std::vector<Box> cellPlaces(const Arrangement& a, std::size_t count) {
    count = std::min(count, static_cast<std::size_t>(std::max(0, photosPerPage(a))));
    std::vector<Box> places;
    places.reserve(count);
    const std::int32_t columns = std::max(1, a.columns);
    std::int32_t cellW = a.cell, cellH = a.cell, rows = a.rows;
    std::int32_t left = 0, top = 0;
    if (a.kind == PageArrangement::Grid) {
        // Centred on the page, the cells are centred inside its margins too.
        left = (a.pageWidth - columns * cellW) / 2;
        top = (a.pageHeight - rows * cellH) / 2;
    } else {
        const AspectCells c = aspectCells(a);
        cellW = c.width;
        cellH = c.height;
        rows = c.rows;
        const Box area = photoArea(a);
        left = area.left + (area.width() - columns * cellW) / 2;
        top = area.top + (area.height() - rows * cellH) / 2;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto r = static_cast<std::int32_t>(i) / columns;
        const auto k = static_cast<std::int32_t>(i) % columns;
        const std::int32_t x = left + k * cellW, y = top + r * cellH;
        places.push_back({x, y, x + cellW, y + cellH});
    }
    return places;
}

std::vector<std::size_t> pageStarts(const Arrangement& a, std::span<const SizePair> sizes) {
    std::vector<std::size_t> starts;
    const std::vector<double> ratios =
        a.kind == PageArrangement::Justified ? ratiosOf(sizes) : std::vector<double>{};
    std::size_t first = 0;
    while (first < sizes.size()) {
        const std::size_t held = a.kind == PageArrangement::Justified
                                     ? justifiedPlaces(a, ratios, first).size()
                                     : static_cast<std::size_t>(std::max(0, photosPerPage(a)));
        if (held == 0) {
            break;
        }
        starts.push_back(first);
        first += held;
    }
    return starts;
}

SizePair fitInside(std::int32_t w, std::int32_t h, std::int32_t boxW, std::int32_t boxH) {
    boxW = std::max(boxW, 1);
    boxH = std::max(boxH, 1);
    if (w <= 0 || h <= 0) {
        return {boxW, boxH};
    }
    const auto scaled = [](std::int64_t edge, std::int64_t side, std::int64_t other) {
        const std::int64_t rounded = (2 * edge * side + other) / (2 * other);
        return static_cast<std::int32_t>(std::max<std::int64_t>(1, rounded));
    };
    // Wider than the box (or as wide): the box's width, the height scaled.
    if (std::int64_t{w} * boxH >= std::int64_t{h} * boxW) {
        return {boxW, std::min(boxH, scaled(boxW, h, w))};
    }
    return {std::min(boxW, scaled(boxH, w, h)), boxH};
}

Box centreCrop(std::int32_t w, std::int32_t h, std::int32_t boxW, std::int32_t boxH) {
    if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0) {
        return {0, 0, std::max(0, w), std::max(0, h)};
    }
    std::int32_t cw = w, ch = h;
    if (std::int64_t{w} * boxH > std::int64_t{h} * boxW) {
        cw = std::max<std::int32_t>(
            1, static_cast<std::int32_t>((2 * std::int64_t{h} * boxW + boxH) / (2 * boxH)));
    } else {
        ch = std::max<std::int32_t>(
            1, static_cast<std::int32_t>((2 * std::int64_t{w} * boxH + boxW) / (2 * boxW)));
    }
    const std::int32_t x = (w - cw) / 2, y = (h - ch) / 2;
    return {x, y, x + cw, y + ch};
}

}  // namespace quorlen
