#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "raster/raster.h"

namespace quorlen {

// Pixels described by an embedded ICC profile become sRGB, with the perceptual intent. A
// profile that is sRGB already, an empty one, and one that Little CMS cannot use leave the
// pixels exactly as they are. Transforms are built once per profile and shared between threads.
void convertToSrgb(Raster& raster, std::span<const std::uint8_t> iccProfile);

// An RGB profile from CIE xy chromaticities of the primaries and white, with the sRGB tone
// curve: what HEIF's colour description (nclx) gives instead of a profile. Empty when the
// chromaticities are those of sRGB.
std::vector<std::uint8_t> profileFromPrimaries(const float primaries[6], const float white[2]);

}  // namespace quorlen
