#pragma once

#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/raster.h"

namespace quorlen {

// The relative luminance of an sRGB colour, from 0 (black) to 1 (white), as WCAG defines it.
double relativeLuminance(Rgb colour);

// How far two luminances stand apart, from 1 (alike) to 21 (black on white).
double contrastRatio(double luminance, double other);

// The mean relative luminance of the raster's pixels inside `box`, cut to the raster; that of
// white for a box with no pixel in it.
double meanLuminance(const Raster& raster, Rect box);

// Black or white, whichever stands out more from a background of that luminance: at least
// 4.58 to 1 against it, whatever it is.
Colour readableOn(double luminance);

// The colour text in `colour` is drawn in over `box` of the raster: the colour itself, or for
// kColourByBackground black or white by the pixels there.
Colour textColourOver(Colour colour, const Raster& raster, Rect box);

}  // namespace quorlen
