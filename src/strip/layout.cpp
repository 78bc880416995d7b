/*
 * Works out the geometry of a page of images: page and cell pixels, rows, images per page, page
 * count and the status texts. SpinEdit1Change builds one Calculation and runs it: run() checks the
 * columns, then takes the Single or the fixed-page branch, and any refusal goes through refuse(),
 * which resets the result. On a fixed page the cell follows from the columns and is written back
 * into the shared texts, so columns() and cell() must be read anew after a write. withStartingCell
 * runs the same calculation on an A4 landscape copy to borrow a starting cell.
 */
#include "strip/layout.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "raster/limits.h"

namespace quorlen {
namespace {

// Division rounded up, for n of 0 or more and d of at least 1: 10 files at 4 a page give 13 / 4 =
// 3 pages, and no files give 0.
std::int64_t ceilDiv(std::int64_t n, std::int64_t d) {
    return (n + d - 1) / d;
}

std::string formatSize(const char* format, std::int64_t a, std::int64_t b) {
    char text[256];
    std::snprintf(text, sizeof text, format, static_cast<long long>(a), static_cast<long long>(b));
    return text;
}

std::string mmPanel(std::int32_t w, std::int32_t h, const ScreenMetrics& screen) {
    const SizePair mm = PixelsToMm(w, h, screen);
    return formatSize(" Size: %lldmm x %lldmm", mm.width, mm.height);
}

// One run of the calculation. Writing a new text into the columns or cell field runs the whole
// calculation again, nested, exactly as the field's change event would; the nesting is bounded
// because a nested run finds the same page and writes the same values.
class Calculation {
public:
    explicit Calculation(const LayoutInput& input) : m_in(input) {
        m_out.columnsText = input.columnsText;
        m_out.cellText = input.cellText;
    }

    // Consumes the calculation, so it comes last. A refusal replaces the whole message list,
    // including a cannot-fit message added on the way.
    LayoutResult result() && {
        if (m_refusal) {
            m_out.messages = {std::move(*m_refusal)};
        }
        return std::move(m_out);
    }

    // False when the settings were refused; the fields then hold the refusal.
    bool run() {
        DerivedLayout& d = m_out.derived;
        d.CaptionWidth = m_in.caption.width;
        d.CaptionHeight = m_in.caption.height;

        if (columns() < 1) {
            return refuse(std::string(kColumnsMessage));
        }
        const bool ok = m_in.mode == PageMode::Single ? runSingle() : runFixedPage();
        if (!ok) {
            return false;
        }
        d.ColumnCount = columns();
        // A Single page's cell field holds screen pixels and needs scaling; a fixed page's cell
        // was divided out of a page already in print pixels, so scaling it again would enlarge it.
        d.CellSize = m_in.mode == PageMode::Single ? printScaled(cell(), m_in.resolution) : cell();
        d.RowsPerPage = m_out.S3;
        d.PageCount = m_out.S5;
        d.SpacerPx = printScaled(m_in.spacer, m_in.resolution);
        d.ImagesPerPage = m_out.S4;
        d.Resolution = m_in.resolution;
        return true;
    }

private:
    std::int32_t columns() const { return kColumnsRule.read(m_out.columnsText); }
    std::int32_t cell() const { return kCellRule.read(m_out.cellText); }
    std::int64_t files() const { return m_in.fileCount < 0 ? 0 : m_in.fileCount; }

    // A false return means that the nested run refused. The caller must then return at once,
    // because going on would fill in counts and set usable over the refusal.
    bool writeField(std::string& field, std::int32_t value) {
        std::string text = formatIntField(value);
        if (text == field) {
            return true;
        }
        field = std::move(text);
        return run();
    }

    // A refused layout shows one message naming the problem, however many nested runs met it.
    bool refuse(std::string message) {
        // Caption size, spacer and resolution survive a refusal; the other derived values go back
        // to their defaults, which leaves usable false.
        m_refusal = std::move(message);
        m_out.S3 = m_out.S4 = m_out.S5 = 0;
        m_out.panel2.clear();
        m_out.panel3.clear();
        const DerivedLayout previous = m_out.derived;
        m_out.derived = DerivedLayout{};
        m_out.derived.CaptionWidth = previous.CaptionWidth;
        m_out.derived.CaptionHeight = previous.CaptionHeight;
        m_out.derived.SpacerPx = printScaled(m_in.spacer, m_in.resolution);
        m_out.derived.Resolution = m_in.resolution;
        return false;
    }

    // Page sides of at least 1 pixel and within the limits that a page raster may take.
    bool acceptPage(std::int64_t w, std::int64_t h) {
        if (w < 1 || h < 1) {
            return refuse(formatSize(
                "The page would be %lld x %lld pixels, too small to hold a row of images", w, h));
        }
        const Limits& l = limits();
        // The sides are tested first, so the area is computed only for sides within the limit.
        if (w > l.maxPageSide || h > l.maxPageSide || w * h > l.maxPagePixels) {
            return refuse(
                formatSize("The page would be %lld x %lld pixels, larger than the ", w, h) +
                std::to_string(l.maxPageSide) + " pixels a side and " +
                std::to_string(l.maxPagePixels) + " pixels in all that a page may have");
        }
        m_out.derived.PageWidthPx = static_cast<std::int32_t>(w);
        m_out.derived.PageHeightPx = static_cast<std::int32_t>(h);
        return true;
    }

    // Millimetres of the page as the status bar shows them; a page for print shows its paper,
    // to the nearest millimetre.
    std::string pageMmPanel(std::int32_t w, std::int32_t h) const {
        if (m_in.resolution <= 0) {
            return mmPanel(w, h, m_in.screen);
        }
        const auto mm = [this](std::int32_t px) {
            return std::llround(static_cast<long double>(px) * 25.4L / m_in.resolution);
        };
        return formatSize(" Size: %lldmm x %lldmm", mm(w), mm(h));
    }
    SizePair pagePixels(std::int32_t wMm, std::int32_t hMm) const {
        return m_in.resolution > 0 ? MmToPrintPixels(wMm, hMm, m_in.resolution)
                                   : MmToPixels(wMm, hMm, m_in.screen);
    }
    // The custom page: a named paper's exact size for print, its millimetres otherwise.
    SizePair customPagePixels() const {
        const PaperSize& paper = m_in.paper;
        if (m_in.resolution <= 0 || paper.widthTenthMm < 1 || paper.heightTenthMm < 1) {
            return pagePixels(m_in.customWidthMm, m_in.customHeightMm);
        }
        // An inch is 254 tenths: Letter's 2159 tenths at 300 dots per inch give 2550 pixels, where
        // its rounded 216 mm would come to about 2551. The cap keeps the cast within 32 bits.
        const auto px = [this](std::int32_t tenths) {
            return static_cast<std::int32_t>(std::min<long long>(
                std::llround(static_cast<long double>(tenths) * m_in.resolution / 254.0L),
                std::numeric_limits<std::int32_t>::max()));
        };
        return {px(paper.widthTenthMm), px(paper.heightTenthMm)};
    }
    SizePair marginPixels() const {
        // A negative margin counts as none. Print has one resolution both ways, so 5 mm at 300
        // dots per inch is 59 pixels on each side; a screen may differ across and down.
        const long double mm = m_in.marginMm < 0 ? 0 : m_in.marginMm;
        if (m_in.resolution > 0) {
            const auto side = static_cast<std::int32_t>(std::llround(mm * m_in.resolution / 25.4L));
            return {side, side};
        }
        const PixelsPerMmPair perMm = PixelsPerMm(m_in.screen);
        return {static_cast<std::int32_t>(std::llround(mm * perMm.across)),
                static_cast<std::int32_t>(std::llround(mm * perMm.down))};
    }

    bool runSingle() {
        const std::int64_t col = columns();
        // The typed cell is in screen pixels; a page for print has it at its resolution.
        const std::int64_t size = printScaled(cell(), m_in.resolution);
        if (size < 1) {
            return refuse(std::string(kCellMessage));
        }
        // For 10 files in 4 columns this gives 3 rows and 12 images on 1 page, or with singleRow 1
        // row and 4 images on each of 3 pages. Without files the first form has 0 rows and still 1
        // page.
        const std::int64_t rows = m_in.singleRow ? 1 : ceilDiv(files(), col);
        const std::int64_t perPage = col * rows;
        const std::int64_t pages = m_in.singleRow ? ceilDiv(files(), perPage) : 1;
        // The extra strip and the caption count towards the page height here, but the two panels
        // below show the cells alone.
        if (!acceptPage(col * size, size * rows + printScaled(kSinglePageExtraPx, m_in.resolution) +
                                        m_in.caption.height)) {
            return false;
        }
        // Within the page limits, all of these fit 32 bits.
        m_out.S3 = static_cast<std::int32_t>(rows);
        m_out.S4 = static_cast<std::int32_t>(perPage);
        m_out.S5 = static_cast<std::int32_t>(pages);
        m_out.panel2 = formatSize(" Size: %lldpix  x %lldpix", col * size, size * rows);
        m_out.panel3 = pageMmPanel(static_cast<std::int32_t>(col * size),
                                   static_cast<std::int32_t>(size * rows));
        m_out.derived.usable = true;
        return true;
    }

    bool runFixedPage() {
        SizePair page;
        switch (m_in.mode) {
            case PageMode::A4Landscape:
                page = pagePixels(kA4LongMm, kA4ShortMm);
                break;
            case PageMode::A4Portrait:
                page = pagePixels(kA4ShortMm, kA4LongMm);
                break;
            case PageMode::Custom:
                if (m_in.customWidthMm < 1 || m_in.customHeightMm < 1) {
                    return refuse(std::string(kCustomSizeMessage));
                }
                page = customPagePixels();
                break;
            case PageMode::Single:
                return false;
        }
        if (!acceptPage(page.width, page.height)) {
            return false;
        }
        // The cells and the caption fit inside the margin; the page keeps its paper's size.
        const SizePair margin = marginPixels();
        if (margin.width > 0 || margin.height > 0) {
            // Doubling in 64 bits avoids overflow, and passing this test leaves at least 1 pixel
            // each way for the cells.
            if (std::int64_t{margin.width} * 2 >= page.width ||
                std::int64_t{margin.height} * 2 >= page.height) {
                return refuse(std::string(kMarginMessage));
            }
        }
        m_out.derived.MarginX = margin.width;
        m_out.derived.MarginY = margin.height;
        const std::int32_t width = page.width - 2 * margin.width;
        const std::int32_t height = page.height - 2 * margin.height;

        // Cells are square, and the remainder of the division stays unused: 1123 pixels in 4
        // columns give cells of 280 and 3 pixels over.
        const std::int32_t derivedCell = width / columns();
        if (derivedCell < 1) {
            return refuse(std::string(kTooManyColumnsMessage));
        }
        if (!writeField(m_out.cellText, derivedCell)) {
            return false;
        }
        // A caption taller than the page leaves a negative row count; that is no fit either.
        std::int32_t rows = (height - m_in.caption.height) / cell();
        // With 1 column on an area of 1123 x 794 and a 20 pixel caption, the cell is 1123 and 774
        // / 1123 gives 0 rows. Writing 2 columns makes the nested run set the cell to 561, and the
        // new count is 794 / 561 = 1. When the field already shows 2, the write does nothing and
        // the count may stay 0.
        if (rows < 1) {
            m_out.messages.emplace_back(kCannotFitMessage);
            if (!writeField(m_out.columnsText, 2)) {
                return false;
            }
            rows = height / cell();
        }
        const std::int64_t col = columns();
        const std::int64_t perPage = col * rows;
        if (perPage < 1) {
            return refuse(std::string(kNoRowMessage));
        }
        m_out.S3 = rows;
        m_out.S4 = static_cast<std::int32_t>(perPage);
        m_out.S5 = static_cast<std::int32_t>(ceilDiv(files(), perPage));
        // The height covers all pages together, so it is 0 without files, while the millimetres
        // below are those of one page.
        m_out.panel2 = formatSize(" Size: %lldpix x %lldpix", col * cell(),
                                  std::int64_t{page.height} * m_out.S5);
        m_out.panel3 = pageMmPanel(page.width, page.height);
        m_out.derived.usable = true;
        return true;
    }

    const LayoutInput& m_in;
    LayoutResult m_out;
    // Set by refuse() and not cleared again, so a refusal met in a nested run holds for the whole
    // calculation.
    std::optional<std::string> m_refusal;
};

}  // namespace

LayoutResult SpinEdit1Change(const LayoutInput& input) {
    Calculation calculation(input);
    calculation.run();
    return std::move(calculation).result();
}

LayoutInput withStartingCell(LayoutInput input) {
    // Only the text is compared, so a cell typed as the default number counts as not given.
    if (input.mode != PageMode::Single || input.cellText != std::to_string(kDefaultCell)) {
        return input;
    }
    LayoutInput landscape = input;
    landscape.mode = PageMode::A4Landscape;
    const LayoutResult start = SpinEdit1Change(landscape);
    if (start.derived.usable) {
        // Both fields are taken together, because the landscape run may have changed the columns
        // to 2 to fit a row, and its cell belongs to that count.
        input.cellText = start.cellText;
        input.columnsText = start.columnsText;
    }
    return input;
}

}  // namespace quorlen
