#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "strip/papers.h"
#include "strip/settings.h"
#include "strip/units.h"

namespace quorlen {

// Everything the layout calculation reads. Columns and cell size are given as the texts their
// fields show, because writing a value that a field already shows changes nothing, while writing
// a different one recalculates at once.
struct LayoutInput {
    PageMode mode = PageMode::A4Landscape;
    std::int32_t customWidthMm = kDefaultCustomWidthMm;    // S7
    std::int32_t customHeightMm = kDefaultCustomHeightMm;  // S8
    // The exact size of the paper the custom page's millimetres came from, which pages for
    // print take instead of the rounded millimetres; zero for none.
    PaperSize paper;
    // Millimetres inside the edges of an A4 or custom page that nothing is drawn in.
    std::int32_t marginMm = 0;
    std::string columnsText = std::to_string(kDefaultColumns);  // SpinEdit1
    std::string cellText = std::to_string(kDefaultCell);        // SpinEdit2
    std::int32_t spacer = kDefaultSpacer;                       // SpinEdit3, read back
    bool singleRow = false;                                     // singrow
    SizePair caption;            // the caption text (or an empty text) measured in the caption font
    std::int32_t fileCount = 0;  // S6
    ScreenMetrics screen;
    // Dots per inch of a page for print; 0 for the screen's pixels (the caption is then
    // measured at this resolution already).
    std::int32_t resolution = 0;
};

// The page geometry that every composed page uses until the next calculation.
struct DerivedLayout {
    std::int32_t PageWidthPx = 0;
    std::int32_t PageHeightPx = 0;
    std::int32_t ColumnCount = 0;
    std::int32_t CellSize = 0;
    std::int32_t SpacerPx = 0;
    std::int32_t RowsPerPage = 0;
    std::int32_t ImagesPerPage = 0;
    std::int32_t PageCount = 0;
    std::int32_t CaptionWidth = 0;
    std::int32_t CaptionHeight = 0;
    // The page's print resolution, 0 for the screen's pixels: what texts and frames scale by.
    std::int32_t Resolution = 0;
    // Pixels inside the page's left and right, and top and bottom, edges that the cells,
    // caption, page number and watermark keep clear of.
    std::int32_t MarginX = 0;
    std::int32_t MarginY = 0;
    // False when the settings give no page that can be composed; GO then makes nothing.
    bool usable = false;

    friend bool operator==(const DerivedLayout&, const DerivedLayout&) = default;
};

struct LayoutResult {
    std::string columnsText;  // SpinEdit1 as the calculation leaves it
    std::string cellText;     // SpinEdit2 as the calculation leaves it
    std::int32_t S3 = 0;
    std::int32_t S4 = 0;
    std::int32_t S5 = 0;
    std::string panel2;  // size in pixels
    std::string panel3;  // size in millimetres
    DerivedLayout derived;
    std::vector<std::string> messages;  // modal messages, in the order they are shown
};

inline constexpr std::string_view kCannotFitMessage =
    "Cannot fit any rows on this page using this image size";
inline constexpr std::string_view kColumnsMessage = "The number of columns must be 1 or more";
inline constexpr std::string_view kCellMessage = "The image size must be 1 pixel or more";
inline constexpr std::string_view kCustomSizeMessage =
    "The page width and height must be 1 mm or more";
inline constexpr std::string_view kTooManyColumnsMessage =
    "Too many columns for this page: each image would be less than 1 pixel wide";

inline constexpr std::string_view kMarginMessage =
    "The margin leaves no room on this page: it must be less than half the page's width and height";

inline constexpr std::string_view kNoRowMessage =
    "Cannot fit any rows on this page, not even with two columns";

// The A4 sides in millimetres and the strip added below the cells of a Single page.
inline constexpr std::int32_t kA4LongMm = 297;
inline constexpr std::int32_t kA4ShortMm = 210;
inline constexpr std::int32_t kSinglePageExtraPx = 20;

// The page layout calculation. The result is what the fields hold after the calculation and any
// recalculations that its own writes into the columns and cell-size fields set off; the caller
// writes it back without setting off further ones, and then restarts the run counter.
LayoutResult SpinEdit1Change(const LayoutInput& input);

// A Single page asked for without a cell size starts from the cell the window's field shows by
// then: that of an A4 landscape page of the same columns. Any other input is returned as it is.
LayoutInput withStartingCell(LayoutInput input);

}  // namespace quorlen
