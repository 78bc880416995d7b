#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

// The tone curves a colour description (HEIF's nclx, a JPEG XL colour encoding) may name; the
// curves of television (BT.709 and its kin) are taken as the sRGB curve, as displays show them.
// PQ (SMPTE ST 2084) and HLG are the curves of BT.2100's high dynamic range.
enum class ToneCurve { kSrgb, kLinear, kPq, kHlg };

// CIE xy chromaticities of the primaries (red, green, blue) and white, with a tone curve.
struct ColourDescription {
    float primaries[6] = {};
    float white[2] = {};
    ToneCurve curve = ToneCurve::kSrgb;
};

// The tone curve of a transfer-characteristics code of ITU-T H.273 (as HEIF's colour
// descriptions and AV1 sequence headers give it): linear (8), PQ (16), HLG (18), else sRGB's.
ToneCurve toneCurveOfCode(int transfer);
// The colour description of H.273 codes for primaries and transfer characteristics; nothing for
// primaries it does not name (2, which leaves them open, among them).
std::optional<ColourDescription> describedByCodes(int primaries, int transfer);

// An RGB profile from a colour description of sRGB's, the linear or the sRGB curve: what HEIF's
// colour description (nclx) gives instead of a profile. Empty when it describes sRGB, and for PQ
// and HLG, which no profile of Little CMS renders as convertToSrgb does.
std::vector<std::uint8_t> profileFromPrimaries(const float primaries[6], const float white[2],
                                               ToneCurve curve = ToneCurve::kSrgb);

// Pixels of a colour description become sRGB: as profileFromPrimaries' profile would take them,
// and PQ and HLG pictures as an SDR display shows them. HLG is seen first on its nominal 1000
// cd/m2 display (system gamma 1.2), where 75% is reference white's 203 cd/m2 (BT.2408). Light
// from a 1000 cd/m2 master is rolled off by BT.2390's EETF, on each pixel's largest channel so
// that its hue and the ratios of its channels stay, onto a display whose peak stands for 300
// cd/m2: light up to about 160 cd/m2 keeps its level, reference white lands at 212 of 255 and
// only the master's peak reaches 255. Colours outside sRGB's gamut are then moved towards the
// grey of their luminance, those beyond 80% of the way to its edge softly, so that hues stay.
void convertToSrgb(Raster& raster, const ColourDescription& colour);

}  // namespace quorlen
