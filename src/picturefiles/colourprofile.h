#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "raster/raster.h"

namespace quorlen {

class RgbaPicture;

// Pixels described by an embedded ICC profile become sRGB, with the perceptual intent. RGB and
// grey profiles are converted; a grey profile maps each channel through its tones, so a grey
// picture decoded as three channels stays grey. A profile that leaves every colour within a
// level of itself (sRGB, whatever its name says), an empty one, one larger than the limits
// allow, one of another colour space and one that Little CMS cannot use leave the pixels
// exactly as they are. Conversions are made once per profile and shared between threads.
void convertToSrgb(Raster& raster, std::span<const std::uint8_t> iccProfile);
// The same for a picture with alpha; the alpha stays as it is.
void convertToSrgb(RgbaPicture& picture, std::span<const std::uint8_t> iccProfile);
// Whether convertToSrgb takes a profile for what its pixels are (an RGB or grey profile within
// the limits that Little CMS can use), even when the conversion changes nothing.
bool describesPixels(std::span<const std::uint8_t> iccProfile);

struct ColourConversion;

// CMYK samples to sRGB through an embedded CMYK profile, made once per profile as above.
class CmykToSrgb {
public:
    // `inverted`: the samples are stored inverted (255 for no ink), as Adobe's encoders write
    // them. Not usable when the profile is not a CMYK profile that Little CMS can use.
    CmykToSrgb(std::span<const std::uint8_t> iccProfile, bool inverted);

    bool usable() const { return m_conversion != nullptr; }
    // `width` pixels of four samples each to blue, green, red; only when usable().
    void convertRow(const std::uint8_t* cmyk, std::uint8_t* bgr, std::int32_t width) const;

private:
    std::shared_ptr<const ColourConversion> m_conversion;
};

// The tone curves a colour description (HEIF's nclx) may name; the curves of television
// (BT.709 and its kin) are taken as the sRGB curve, as displays show them.
enum class ToneCurve { kSrgb, kLinear, kPq };

// An RGB profile from CIE xy chromaticities of the primaries and white and a tone curve: what
// HEIF's colour description (nclx) gives instead of a profile. Empty when it describes sRGB.
// PQ's 10000 cd/m2 is the profile's white.
std::vector<std::uint8_t> profileFromPrimaries(const float primaries[6], const float white[2],
                                               ToneCurve curve = ToneCurve::kSrgb);

}  // namespace quorlen
