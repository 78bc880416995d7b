#pragma once

#include <cstdint>
#include <string>

#include "raster/colour.h"
#include "raster/screen.h"
#include "raster/text.h"
#include "strip/arrangement.h"
#include "strip/layout.h"
#include "strip/settings.h"

namespace quorlen {

enum class PhotoBorder { None, Raised, Sunken, Plain };
// Template: the label template's text with each photograph's fields filled in.
enum class PhotoLabel { Nothing, Serial, FileName, DateTaken, Template };
// How an image map links to the photographs: by file name (a page published beside them), by a
// path relative to the map's folder, or by an absolute file: address.
enum class LinkStyle { FileName, Relative, Absolute };
// Where a photograph's label is drawn: over its lower edge, in a band of the cell under it (the
// photograph made smaller to leave the room), or on a translucent band across its foot.
enum class LabelPlace { On, Under, Band };

// The label template's text until the user types another: the photograph's name, and its
// exposure on a second line.
inline constexpr std::string_view kDefaultLabelTemplate =
    "{stem}\\n{exposure} · {aperture} · {iso}";

RasterFont defaultTextFont();
RasterFont defaultCaptionFont();

// Every setting of a strip as the user chooses it, in the window or on the command line: what
// the layout reads, what the page looks like, and what happens to a finished page. Columns and
// cell size are the texts their fields show (see LayoutInput).
struct StripSettings {
    PageMode mode = PageMode::A4Landscape;
    std::int32_t customWidthMm = kDefaultCustomWidthMm;
    std::int32_t customHeightMm = kDefaultCustomHeightMm;
    // The paper ("letter", "a4-landscape") whose size the custom page's millimetres were filled
    // in from; empty when they were typed.
    std::string paper;
    // Millimetres inside a paper's edges that nothing is drawn in (0 for the whole page).
    std::int32_t marginMm = 0;
    std::string columnsText = std::to_string(kDefaultColumns);
    std::string cellText = std::to_string(kDefaultCell);
    std::int32_t spacer = kDefaultSpacer;
    bool singleRow = false;
    // How the photographs are arranged on a page, how each takes its cell, and the ratio of an
    // aspect page's cells.
    PageArrangement arrangement = PageArrangement::Grid;
    PhotoFit fit = PhotoFit::Fit;
    CellRatio cellRatio = CellRatio::Auto;

    Colour backColour = kDefaultBackColour;
    bool doTile = false;
    std::string tileFile;
    PhotoBorder border = PhotoBorder::None;
    Colour borderColour = kDefaultBorderColour;
    PhotoLabel label = PhotoLabel::Nothing;
    std::string labelTemplate = std::string(kDefaultLabelTemplate);
    // Each photograph's rating as stars under its label (a rejected one marked and faded), and
    // its colour labels as swatches in its top right corner.
    bool showRating = false;
    bool showColourLabel = false;
    LabelPlace labelPlace = LabelPlace::On;
    RasterFont textFont = defaultTextFont();
    RasterFont captionFont = defaultCaptionFont();
    bool addCaption = false;
    std::string caption = std::string(kDefaultCaption);
    // The roll's film for an index print's caption ({film}); empty for none.
    std::string film;
    bool pageNumber = false;
    bool sharpen = false;
    int filter = kDefaultFilter;  // -1 for a typed name that matches no filter
    bool upright = true;          // photographs turned by their orientation
    // Dots per inch of pages for print (150, 300, 600, ...); 0 for the screen's pixels.
    std::int32_t resolution = 0;
    // A PDF's links to the photographs relative to its folder, for sheets shared together with
    // the photographs; otherwise file: addresses.
    bool relativeLinks = false;
    LinkStyle mapLinks = LinkStyle::FileName;

    // Folders are read with their subfolders at any depth, not one level deep.
    bool recursive = false;

    bool copyToClipboard = false;  // every new page goes onto the clipboard
    bool viewInWindow = false;     // View shows the page in our own viewer
    bool writeImageMap = false;    // Save also writes the image map

    // What the layout calculation reads for a list of `fileCount` photographs on this screen;
    // the caption (or an empty text when it is off) is measured in the caption font.
    LayoutInput layoutInput(std::int32_t fileCount, const ScreenMetrics& screen) const;
};

}  // namespace quorlen
