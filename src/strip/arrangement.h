#pragma once

// Where the photographs go on a page, as pure geometry: given the page, its margins, the
// spacer, the columns, the caption's height and the photographs' sizes, the rectangles of each
// page and which photographs each page holds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "raster/geometry.h"
#include "strip/layout.h"

namespace quorlen {

// Grid: square cells, as the layout calculation derives them. Aspect: cells of one ratio, the
// columns as set. Justified: rows of photographs of one height each, every row filled from
// margin to margin and every photograph whole in its own ratio.
enum class PageArrangement { Grid, Aspect, Justified };
// A photograph fitted whole inside its cell, or filling it, cropped about its centre.
enum class PhotoFit { Fit, Fill };
// The aspect cells' width to height in lowest terms; 0:0 (Auto) takes the run's most common
// ratio. Any whole-number ratio, so that cells can take a film frame's shape (65:24).
struct CellRatio {
    std::int32_t width = 0, height = 0;

    static const CellRatio Auto, ThreeTwo, FourThree, Square;
    bool isAuto() const { return width == 0 || height == 0; }
    friend bool operator==(const CellRatio&, const CellRatio&) = default;
};
inline constexpr CellRatio CellRatio::Auto{0, 0};
inline constexpr CellRatio CellRatio::ThreeTwo{3, 2};
inline constexpr CellRatio CellRatio::FourThree{4, 3};
inline constexpr CellRatio CellRatio::Square{1, 1};

// Sides of a typed ratio run from 1 to this, and neither side is more than this many times the
// other: a longer cell would be a line of pixels on any page.
inline constexpr std::int32_t kLargestCellRatioSide = 100;
inline constexpr std::int32_t kLongestCellRatio = 10;

// "auto" or W:H in whole numbers within the bounds above, reduced to lowest terms ("6:4" is
// 3:2); nothing for any other text.
std::optional<CellRatio> readCellRatio(std::string_view text);
// "auto" or "W:H".
std::string cellRatioText(CellRatio ratio);

// A rectangle of the page, right and bottom exclusive.
struct Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }

    friend bool operator==(const Box&, const Box&) = default;
};

struct Arrangement {
    PageArrangement kind = PageArrangement::Grid;
    std::int32_t pageWidth = 0, pageHeight = 0;
    std::int32_t marginX = 0, marginY = 0;
    std::int32_t columns = 1;
    std::int32_t cell = 0;  // the square grid's cell, which aspect cells take as their width
    std::int32_t rows = 0;  // the square grid's rows
    std::int32_t spacer = 0;
    std::int32_t captionHeight = 0;
    SizePair cellShape{1, 1};  // aspect cells' width to height
    // Aspect cells and justified rows grow by this under their photographs, for labels placed
    // under them; a grid's square cells keep their size and give the band from the photograph.
    std::int32_t labelBand = 0;
    // Kept clear at the page's foot (the watermark's line) by aspect cells and justified rows.
    std::int32_t footHeight = 0;
};

// The arrangement of pages of `layout`; for aspect pages, cells of `cellShape`.
Arrangement arrangementOf(const DerivedLayout& layout, PageArrangement kind, SizePair cellShape);

// The ratio a CellRatio stands for; Auto gives `common`, or 1:1 when that is no size.
SizePair cellShapeOf(CellRatio ratio, SizePair common);

// The most common ratio of the photographs' sizes, each reduced to lowest terms after rounding
// to the nearest of a few usual ratios within 2 per cent; 1:1 for none. Ties go to the earlier.
SizePair commonRatio(std::span<const SizePair> sizes);

// The photographs a grid or aspect page holds.
std::int32_t photosPerPage(const Arrangement& a);

// The places of the page whose first photograph is `first` of the run's `sizes` (a photograph's
// width and height; an unknown size counts as square). Grid and aspect pages give their cells,
// in rows; justified pages the photographs' own rectangles. One place for each photograph the
// page holds: none when `first` is past the end.
std::vector<Box> pagePlaces(const Arrangement& a, std::span<const SizePair> sizes,
                            std::size_t first);

// The first `count` cells of a grid or aspect page, in rows (at most a page's).
std::vector<Box> cellPlaces(const Arrangement& a, std::size_t count);

// The first photograph of each page of the run.
std::vector<std::size_t> pageStarts(const Arrangement& a, std::span<const SizePair> sizes);

// The size a photograph of w x h takes inside a box of boxW x boxH, whole: one side the box's,
// the other scaled and rounded to the nearest, halves away from zero; never below one pixel.
SizePair fitInside(std::int32_t w, std::int32_t h, std::int32_t boxW, std::int32_t boxH);

// The part of a w x h photograph, about its centre, that has the ratio boxW:boxH.
Box centreCrop(std::int32_t w, std::int32_t h, std::int32_t boxW, std::int32_t boxH);

}  // namespace quorlen
