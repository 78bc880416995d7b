/*
 * Builds one StripSettings with its fields moved off their defaults, as sample input for the
 * preset text and settings table tests. The preset test compares its written values one by one
 * with those of a default StripSettings, so a value here that equals the default, or a new written
 * setting that is not set here, makes that test fail.
 */
#pragma once

#include "strip/stripsettings.h"

namespace quorlen::testing_support {

// Every setting of a strip away from its default, so that a round trip shows each one carried.
inline StripSettings everySettingChanged() {
    StripSettings s;
    s.mode = PageMode::Custom;
    s.customWidthMm = 150;
    s.customHeightMm = 100;
    s.paper = "a5-landscape";
    s.marginMm = 5;
    s.columnsText = "3";
    s.cellText = "120";
    s.spacer = 9;
    s.singleRow = true;
    s.arrangement = PageArrangement::Justified;
    s.fit = PhotoFit::Fill;
    s.cellRatio = CellRatio{65, 24};
    s.backColour = Colour::fromRgb(10, 20, 30);
    s.doTile = true;
    // The equals sign and the spaces belong to the path: a reader must split a line at its first =
    // alone.
    s.tileFile = "/pictures/tile = stone.png";
    s.border = PhotoBorder::Sunken;
    s.borderColour = Colour::system(syscolour::BtnFace);
    s.label = PhotoLabel::Template;
    // This is a backslash followed by the letter n, not a line break, and has to come back as
    // those two characters.
    s.labelTemplate = "{camera} = {lens}\\n{rating}";
    s.showRating = true;
    s.showColourLabel = true;
    s.labelPlace = LabelPlace::Under;
    s.textFont.face = "DejaVu Serif";
    s.textFont.setSize(14);
    s.textFont.bold = true;
    s.textFont.underline = true;
    s.textFont.colour = Colour::fromRgb(255, 0, 0);
    s.captionFont.italic = true;
    s.captionFont.strikeOut = true;
    s.captionFont.colour = kColourByBackground;
    s.addCaption = true;
    s.caption = "Summer, 2026 = good";
    s.film = "Portra 400";
    s.pageNumber = true;
    s.sharpen = true;
    s.filter = 5;
    s.upright = false;
    s.resolution = 300;
    s.relativeLinks = true;
    s.mapLinks = LinkStyle::Absolute;
    s.recursive = true;
    s.copyToClipboard = true;
    s.viewInWindow = true;
    s.writeImageMap = true;
    return s;
}

}  // namespace quorlen::testing_support
