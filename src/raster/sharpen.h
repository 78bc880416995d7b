#pragma once

namespace quorlen {

class Raster;

// Sharpens the raster in place with a 3 x 3 kernel: the centre weighs alpha - beta, each edge
// neighbour -beta, beta = (alpha - 1) / 5; the outermost ring is kept. Throws Error when the
// raster is smaller than 3 x 3 or alpha is not strictly between 1 and 6, leaving it unchanged.
void SharpenBitmap(Raster& raster, float alpha);

}  // namespace quorlen
