/*
 * Turns a strip's chosen settings into the input of the layout calculation, and builds the two
 * default fonts from their designed family, point size and colour. Most fields are copied as they
 * stand; the paper size and the caption's measured size are worked out on the way.
 */
#include "strip/stripsettings.h"

#include "strip/papers.h"
#include "strip/units.h"

namespace quorlen {
namespace {

RasterFont fontFrom(const FontDefault& designed) {
    RasterFont font;
    font.face = std::string(designed.family);
    font.setSize(designed.pointSize);
    font.colour = designed.colour;
    return font;
}

}  // namespace

RasterFont defaultTextFont() {
    return fontFrom(kDefaultTextFont);
}

RasterFont defaultCaptionFont() {
    return fontFrom(kDefaultCaptionFont);
}

LayoutInput StripSettings::layoutInput(std::int32_t fileCount, const ScreenMetrics& screen) const {
    LayoutInput in;
    in.mode = mode;
    in.customWidthMm = customWidthMm;
    in.customHeightMm = customHeightMm;
    // A paper name that gives no size leaves in.paper at its default.
    if (const auto size = namedPaperSize(paper, customWidthMm, customHeightMm)) {
        in.paper = *size;
    }
    in.marginMm = marginMm;
    in.columnsText = columnsText;
    in.cellText = cellText;
    in.spacer = spacer;
    in.singleRow = singleRow;
    // Measured at the page's resolution, so the caption's size is in the same pixels as the rest
    // of a printed page.
    in.caption =
        MeasureText(addCaption ? caption : std::string(), printFont(captionFont, resolution));
    in.resolution = resolution;
    in.fileCount = fileCount;
    in.screen = screen;
    return in;
}

}  // namespace quorlen
