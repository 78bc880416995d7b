/*
 * Turns pixels described by an embedded ICC profile into sRGB, and builds a profile when a picture
 * gives bare chromaticities instead. The entry points pass the profile's bytes to conversionFor,
 * which looks them up in a shared cache and on a miss has makeConversion build the transform or
 * grey table that suits the colour space. The result is a shared, unchanging ColourConversion that
 * is then applied row by row. A null conversion is the common signal for "no conversion", whether
 * the profile is unusable, of the wrong kind or without effect, so each caller tests for it before
 * touching a pixel.
 */
#include "picturefiles/colourprofile.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "picturefiles/rgbapicture.h"
#include "raster/limits.h"

namespace quorlen {

// What a profile's pixels go through on their way to sRGB: a Little CMS transform, or for a
// grey profile the sRGB colour of each of its 256 tones.
struct ColourConversion {
    // Owned by this struct; stays null for a grey conversion, whose transform is used up while the
    // table is filled.
    cmsHTRANSFORM transform = nullptr;
    // Tells the row loops which member to use: the tone table when true, the transform when false.
    bool grey = false;
    std::array<std::uint8_t, 256 * 3> tones{};  // blue, green, red for each grey level

    // Declared because the deleted copy constructor suppresses the implicit one. Copies are barred
    // since two owners of one handle would delete it twice.
    ColourConversion() = default;
    ColourConversion(const ColourConversion&) = delete;
    ColourConversion& operator=(const ColourConversion&) = delete;
    ~ColourConversion() {
        if (transform != nullptr) {
            cmsDeleteTransform(transform);
        }
    }
};

namespace {

// unique_ptr calls this for non-null handles only, so a profile that failed to open needs no
// special care.
struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

using Conversion = std::shared_ptr<const ColourConversion>;

// The layouts a conversion is made for; one profile may be wanted in more than one.
enum class Layout : char { kBgr = 'b', kBgra = 'a', kCmyk = 'c', kCmykInverted = 'i' };

// How far a conversion may move a colour and still count as none: a profile that is sRGB in all
// but its rounding keeps the decoder's pixels exactly.
constexpr int kSameWithin = 1;

// Step 0 gives 0, step 1 gives 16 and step 15 gives 240; step 16 would be 256, which does not fit
// a byte, so it is held at 255 and the grid reaches full white.
std::uint8_t level(int step) {
    return static_cast<std::uint8_t>(std::min(255, step * 16));
}

// Whether the transform leaves every colour of a 17-step grid within kSameWithin of itself.
bool changesNothing(cmsHTRANSFORM transform) {
    // 17 levels in each of three channels make 4913 colours, or 14739 bytes: enough to catch a
    // real shift without trying all 16 million.
    constexpr int kSteps = 17;
    std::vector<std::uint8_t> grid;
    grid.reserve(std::size_t{3} * kSteps * kSteps * kSteps);
    for (int b = 0; b < kSteps; ++b) {
        for (int g = 0; g < kSteps; ++g) {
            for (int r = 0; r < kSteps; ++r) {
                grid.insert(grid.end(), {level(b), level(g), level(r)});
            }
        }
    }
    std::vector<std::uint8_t> converted(grid.size());
    // The count is in pixels, not bytes, hence the division by three. The transform must therefore
    // be one with three bytes per pixel on both sides.
    cmsDoTransform(transform, grid.data(), converted.data(),
                   static_cast<cmsUInt32Number>(grid.size() / 3));
    // Compared channel by channel: a grey 128 that comes back as 129 passes, while a single
    // channel at 130 settles the answer at once.
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (std::abs(int{converted[i]} - int{grid[i]}) > kSameWithin) {
            return false;
        }
    }
    return true;
}

// The caller owns the returned transform and must delete it; null means that it could not be made.
// The sRGB profile is closed on return, which Little CMS permits because a finished transform no
// longer needs its profiles.
cmsHTRANSFORM toSrgb(cmsHPROFILE source, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat,
                     cmsUInt32Number flags = 0) {
    const Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb) {
        return nullptr;
    }
    // No cache inside the transform, so that threads may share it.
    return cmsCreateTransform(source, inputFormat, srgb.get(), outputFormat, INTENT_PERCEPTUAL,
                              cmsFLAGS_NOCACHE | flags);
}

// Tests the profile with a plain three-channel transform whichever layout is wanted, because
// changesNothing feeds three bytes per pixel and alpha has no bearing on the colours. On the null
// returns, the destructor of the struct frees whatever transform it holds.
Conversion rgbConversion(cmsHPROFILE source, Layout layout) {
    auto conversion = std::make_shared<ColourConversion>();
    conversion->transform = toSrgb(source, TYPE_BGR_8, TYPE_BGR_8);
    if (conversion->transform == nullptr || changesNothing(conversion->transform)) {
        return nullptr;
    }
    if (layout == Layout::kBgra) {
        // The probe transform has to go before the pointer is overwritten, since the destructor
        // frees only the last one held. The flag on its replacement carries the alpha bytes across
        // unconverted.
        cmsDeleteTransform(conversion->transform);
        conversion->transform = toSrgb(source, TYPE_BGRA_8, TYPE_BGRA_8, cmsFLAGS_COPY_ALPHA);
        if (conversion->transform == nullptr) {
            return nullptr;
        }
    }
    return conversion;
}

// Sends the 256 grey levels through the transform once, so that pixels later need only a table
// lookup. Returns null when the table would change no level by more than kSameWithin.
Conversion greyConversion(cmsHPROFILE source) {
    const cmsHTRANSFORM transform = toSrgb(source, TYPE_GRAY_8, TYPE_BGR_8);
    if (transform == nullptr) {
        return nullptr;
    }
    auto conversion = std::make_shared<ColourConversion>();
    conversion->grey = true;
    std::array<std::uint8_t, 256> tones{};
    for (int v = 0; v < 256; ++v) {
        tones[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
    }
    cmsDoTransform(transform, tones.data(), conversion->tones.data(), 256);
    cmsDeleteTransform(transform);
    // Entry i belongs to grey level i / 3: entry 385 is the green of level 128, so it is compared
    // with 128.
    for (std::size_t i = 0; i < conversion->tones.size(); ++i) {
        if (std::abs(int{conversion->tones[i]} - static_cast<int>(i / 3)) > kSameWithin) {
            return conversion;
        }
    }
    return nullptr;
}

// Has no test for a conversion without effect, because four ink samples must become three colours
// in any case.
Conversion cmykConversion(cmsHPROFILE source, Layout layout) {
    auto conversion = std::make_shared<ColourConversion>();
    conversion->transform =
        toSrgb(source, layout == Layout::kCmykInverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, TYPE_BGR_8);
    return conversion->transform != nullptr ? Conversion(std::move(conversion)) : nullptr;
}

// The profile's colour space must match what the layout holds: an RGB profile offered for CMYK
// samples gives null, and so does a CMYK profile offered for BGR pixels. A grey profile serves
// both BGR and BGRA with the same kind of table, as convertGreyRow is told the pixel size.
Conversion makeConversion(std::span<const std::uint8_t> icc, Layout layout) {
    const Profile source(
        cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    if (!source) {
        return nullptr;
    }
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
    const bool cmyk = layout == Layout::kCmyk || layout == Layout::kCmykInverted;
    if (cmyk) {
        return space == cmsSigCmykData ? cmykConversion(source.get(), layout) : nullptr;
    }
    if (space == cmsSigRgbData) {
        return rgbConversion(source.get(), layout);
    }
    if (space == cmsSigGrayData) {
        return greyConversion(source.get());
    }
    return nullptr;
}

// The conversion for a profile, made on first use; null when the pixels are to stay as they
// are. A run of photographs from one camera shares one; the cache stays small whatever the run
// holds.
Conversion conversionFor(std::span<const std::uint8_t> icc, Layout layout) {
    // Checked before the profile is copied into a key or parsed, so an oversized one costs
    // nothing.
    if (icc.empty() || icc.size() > limits().maxColourProfileBytes) {
        return nullptr;
    }
    constexpr std::size_t kMostProfiles = 32;
    static std::mutex guard;
    static std::map<std::string, Conversion> cache;
    // The key is the layout's letter followed by the whole profile, so different profiles cannot
    // be confused and one profile used in two layouts has two entries.
    std::string key(1, static_cast<char>(layout));
    key.append(reinterpret_cast<const char*>(icc.data()), icc.size());
    // Held while a missing conversion is made, so threads asking for the same new profile build it
    // once; the others wait.
    const std::lock_guard lock(guard);
    if (const auto found = cache.find(key); found != cache.end()) {
        // May be null: profiles that lead to no conversion are remembered too and are not parsed
        // again on every picture.
        return found->second;
    }
    // A 33rd entry empties the whole map first, which needs no record of which entries were used
    // last.
    if (cache.size() >= kMostProfiles) {
        cache.clear();  // conversions in use live on in their callers' hands
    }
    Conversion conversion = makeConversion(icc, layout);
    return cache.emplace(std::move(key), std::move(conversion)).first->second;
}

// Each channel is looked up in its own column of the table: a green of 128 reads tones[3 * 128 +
// 1]. With four bytes per pixel the last one, alpha, is stepped over.
void convertGreyRow(const ColourConversion& conversion, std::uint8_t* row, std::int32_t width,
                    int bytesPerPixel) {
    for (std::int32_t x = 0; x < width; ++x) {
        std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(bytesPerPixel) * x;
        for (std::size_t c = 0; c < 3; ++c) {
            pixel[c] = conversion.tones[std::size_t{3} * pixel[c] + c];
        }
    }
}

}  // namespace

// Works in place, one scan line at a time, with the same buffer as input and output; this is
// possible because both formats have three bytes per pixel.
void convertToSrgb(Raster& raster, std::span<const std::uint8_t> iccProfile) {
    if (raster.empty()) {
        return;
    }
    const Conversion conversion = conversionFor(iccProfile, Layout::kBgr);
    if (!conversion) {
        return;
    }
    for (std::int32_t y = 0; y < raster.height(); ++y) {
        std::uint8_t* row = raster.scanLine(y);
        if (conversion->grey) {
            convertGreyRow(*conversion, row, raster.width(), 3);
        } else {
            cmsDoTransform(conversion->transform, row, row,
                           static_cast<cmsUInt32Number>(raster.width()));
        }
    }
}

// Differs from the Raster version in its four-byte pixels: the layout asks for a transform that
// carries alpha, and the grey path steps by four.
void convertToSrgb(RgbaPicture& picture, std::span<const std::uint8_t> iccProfile) {
    if (picture.width() <= 0 || picture.height() <= 0) {
        return;
    }
    const Conversion conversion = conversionFor(iccProfile, Layout::kBgra);
    if (!conversion) {
        return;
    }
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.row(y);
        if (conversion->grey) {
            convertGreyRow(*conversion, row, picture.width(), 4);
        } else {
            cmsDoTransform(conversion->transform, row, row,
                           static_cast<cmsUInt32Number>(picture.width()));
        }
    }
}

// Does not go through conversionFor, whose null cannot tell a profile without effect from one that
// is unusable. An embedded sRGB profile gives true here although convertToSrgb leaves its pixels
// alone.
bool describesPixels(std::span<const std::uint8_t> iccProfile) {
    if (iccProfile.empty() || iccProfile.size() > limits().maxColourProfileBytes) {
        return false;
    }
    const Profile profile(
        cmsOpenProfileFromMem(iccProfile.data(), static_cast<cmsUInt32Number>(iccProfile.size())));
    if (!profile) {
        return false;
    }
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
    if (space != cmsSigRgbData && space != cmsSigGrayData) {
        return false;
    }
    // Made only to learn whether Little CMS can build it, then deleted.
    const cmsHTRANSFORM transform =
        toSrgb(profile.get(), space == cmsSigRgbData ? TYPE_BGR_8 : TYPE_GRAY_8, TYPE_BGR_8);
    if (transform == nullptr) {
        return false;
    }
    cmsDeleteTransform(transform);
    return true;
}

CmykToSrgb::CmykToSrgb(std::span<const std::uint8_t> iccProfile, bool inverted)
    : m_conversion(conversionFor(iccProfile, inverted ? Layout::kCmykInverted : Layout::kCmyk)) {}

// Dereferences the conversion without a test, so usable() must have been true. Reads 4 * width
// bytes and writes 3 * width.
void CmykToSrgb::convertRow(const std::uint8_t* cmyk, std::uint8_t* bgr, std::int32_t width) const {
    cmsDoTransform(m_conversion->transform, cmyk, bgr, static_cast<cmsUInt32Number>(width));
}

// PQ (SMPTE ST 2084): signal to light, as a table of 4096 entries.
cmsToneCurve* pqCurve() {
    // The ends of the table come out exact: entry 0 gives 0, and entry 4095 gives (1 - c1) / (c2 -
    // c3) = 0.1640625 / 0.1640625 = 1. Near the dark end e falls below c1, and max keeps pow from
    // a negative base, which would yield NaN. The caller frees the curve.
    constexpr int kEntries = 4096;
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096,
                     c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    std::vector<float> values(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const double e = std::pow(static_cast<double>(i) / (kEntries - 1), 1 / m2);
        values[static_cast<std::size_t>(i)] =
            static_cast<float>(std::pow(std::max(e - c1, 0.0) / (c2 - c3 * e), 1 / m1));
    }
    return cmsBuildTabulatedToneCurveFloat(nullptr, kEntries, values.data());
}

// Takes the primaries as x, y pairs in the order red, green, blue. An empty result also stands for
// a failure in Little CMS; convertToSrgb treats it as nothing to convert.
std::vector<std::uint8_t> profileFromPrimaries(const float primaries[6], const float white[2],
                                               ToneCurve tones) {
    constexpr float kSrgb[6] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f};
    bool srgb = std::abs(white[0] - 0.3127f) < 0.001f && std::abs(white[1] - 0.3290f) < 0.001f;
    for (int i = 0; i < 6; ++i) {
        srgb = srgb && std::abs(primaries[i] - kSrgb[i]) < 0.001f;
    }
    // sRGB primaries alone are not enough: with a linear or PQ curve the pixels still need a
    // profile.
    if (srgb && tones == ToneCurve::kSrgb) {
        return {};
    }
    const cmsCIExyY whitePoint{white[0], white[1], 1.0};
    const cmsCIExyYTRIPLE points{{primaries[0], primaries[1], 1.0},
                                 {primaries[2], primaries[3], 1.0},
                                 {primaries[4], primaries[5], 1.0}};
    // The sRGB curve: IEC 61966-2-1 as a parametric curve of type 4.
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = tones == ToneCurve::kLinear ? cmsBuildGamma(nullptr, 1.0)
                          : tones == ToneCurve::kPq
                              ? pqCurve()
                              : cmsBuildParametricToneCurve(nullptr, 4, parameters);
    if (curve == nullptr) {
        return {};
    }
    // One curve serves all three channels. The profile keeps copies, so the curve is freed once,
    // and before the checks so that a failure does not leak it.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const Profile profile(cmsCreateRGBProfile(&whitePoint, &points, curves));
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    // The first call, given no buffer, only reports the size; the second fills a buffer of that
    // size.
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) {
        return {};
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace quorlen
