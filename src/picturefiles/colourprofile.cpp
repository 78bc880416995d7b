#include "picturefiles/colourprofile.h"

#include <lcms2.h>
#include <lcms2_plugin.h>  // its 3 x 3 matrices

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

std::vector<std::uint8_t> profileFromPrimaries(const float primaries[6], const float white[2],
                                               ToneCurve tones) {
    constexpr float kSrgb[6] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f};
    bool srgb = std::abs(white[0] - 0.3127f) < 0.001f && std::abs(white[1] - 0.3290f) < 0.001f;
    for (int i = 0; i < 6; ++i) {
        srgb = srgb && std::abs(primaries[i] - kSrgb[i]) < 0.001f;
    }
    if ((srgb && tones == ToneCurve::kSrgb) || tones == ToneCurve::kPq ||
        tones == ToneCurve::kHlg) {
        return {};
    }
    const cmsCIExyY whitePoint{white[0], white[1], 1.0};
    const cmsCIExyYTRIPLE points{{primaries[0], primaries[1], 1.0},
                                 {primaries[2], primaries[3], 1.0},
                                 {primaries[4], primaries[5], 1.0}};
    // The sRGB curve: IEC 61966-2-1 as a parametric curve of type 4.
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = tones == ToneCurve::kLinear
                              ? cmsBuildGamma(nullptr, 1.0)
                              : cmsBuildParametricToneCurve(nullptr, 4, parameters);
    if (curve == nullptr) {
        return {};
    }
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const Profile profile(cmsCreateRGBProfile(&whitePoint, &points, curves));
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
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

namespace {

// ---- PQ and HLG pictures as an SDR display shows them ----

constexpr double kReferenceWhite = 203;  // cd/m2 (BT.2408)
// The light the SDR display's peak stands for: headroom above reference white for highlights.
constexpr double kDisplayPeak = 300;
constexpr double kMasterPeak = 1000;     // cd/m2: what PQ masters and HLG's nominal display reach
constexpr double kHlgSystemGamma = 1.2;  // at a 1000 cd/m2 display
// Chroma kept as it is up to this share of the way from grey to the gamut's edge.
constexpr double kGamutKnee = 0.8;
// Grid points of the rendering's table on each channel's signal; both signal and result are
// near perceptual, so that interpolation stays within a level.
constexpr cmsUInt32Number kGridPoints = 33;

constexpr double kPqM1 = 2610.0 / 16384, kPqM2 = 2523.0 / 4096 * 128, kPqC1 = 3424.0 / 4096,
                 kPqC2 = 2413.0 / 4096 * 32, kPqC3 = 2392.0 / 4096 * 32;

double pqToLight(double signal) {
    const double e = std::pow(std::clamp(signal, 0.0, 1.0), 1 / kPqM2);
    return 10000 * std::pow(std::max(e - kPqC1, 0.0) / (kPqC2 - kPqC3 * e), 1 / kPqM1);
}

double lightToPq(double light) {
    const double y = std::pow(std::clamp(light / 10000, 0.0, 1.0), kPqM1);
    return std::pow((kPqC1 + kPqC2 * y) / (1 + kPqC3 * y), kPqM2);
}

// HLG's inverse OETF: signal to scene light, 1 at the signal's peak.
double hlgToScene(double signal) {
    constexpr double a = 0.17883277, b = 1 - 4 * a, c = 0.55991073;
    const double e = std::clamp(signal, 0.0, 1.0);
    return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

struct HdrRendering {
    bool hlg = false;
    double toSrgb[3][3] = {};  // linear light of the picture's primaries to sRGB's
    double luminance[3] = {};  // of the picture's primaries
    // BT.2390's EETF from the master's range (in PQ) to the display's, as shares of the former.
    double masterPq = lightToPq(kMasterPeak);
    double displayTop = lightToPq(kDisplayPeak) / masterPq;
    double kneeStart = 1.5 * displayTop - 0.5;

    // Light (cd/m2) to the display's, with the knee's spline above kneeStart.
    double eetf(double light) const {
        const double e1 = lightToPq(std::min(light, kMasterPeak)) / masterPq;
        if (e1 < kneeStart) {
            return light;
        }
        const double t = (e1 - kneeStart) / (1 - kneeStart);
        const double t2 = t * t, t3 = t2 * t;
        const double e2 = (2 * t3 - 3 * t2 + 1) * kneeStart + (t3 - 2 * t2 + t) * (1 - kneeStart) +
                          (-2 * t3 + 3 * t2) * displayTop;
        return pqToLight(e2 * masterPq);
    }
};

double srgbEncode(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// Linear sRGB with channels outside [0, 1] moved towards the grey of the same luminance: kept
// up to kGamutKnee of the way to the edge, the rest of the way compressed so that no colour
// reaches past it.
void intoGamut(double rgb[3]) {
    const double y = std::clamp(0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2], 0.0, 1.0);
    double reach = 0;  // how far the colour lies towards the edge, 1 on it
    for (int c = 0; c < 3; ++c) {
        const double d = rgb[c] - y;
        if (d > 0) {
            reach = std::max(reach, y < 1 ? d / (1 - y) : 2.0);
        } else if (d < 0) {
            reach = std::max(reach, y > 0 ? -d / y : 2.0);
        }
    }
    if (reach <= kGamutKnee) {
        return;
    }
    const double over = reach - kGamutKnee;
    const double compressed = kGamutKnee + over / (1 + over / (1 - kGamutKnee));
    for (int c = 0; c < 3; ++c) {
        rgb[c] = y + (rgb[c] - y) * compressed / reach;
    }
}

cmsInt32Number renderHdr(const cmsFloat32Number in[], cmsFloat32Number out[], void* cargo) {
    const auto& r = *static_cast<const HdrRendering*>(cargo);
    double light[3];
    for (int c = 0; c < 3; ++c) {
        light[c] = r.hlg ? hlgToScene(in[c]) : pqToLight(in[c]);
    }
    if (r.hlg) {
        // The OOTF for the nominal display: 75% signal becomes 203 cd/m2.
        const double scene =
            r.luminance[0] * light[0] + r.luminance[1] * light[1] + r.luminance[2] * light[2];
        const double gain = scene > 0 ? kMasterPeak * std::pow(scene, kHlgSystemGamma - 1) : 0;
        for (double& l : light) {
            l *= gain;
        }
    }
    const double top = std::max({light[0], light[1], light[2]});
    const double scale = top > 0 ? r.eetf(top) / top / kDisplayPeak : 0;
    double rgb[3];
    for (int row = 0; row < 3; ++row) {
        rgb[row] = scale * (r.toSrgb[row][0] * light[0] + r.toSrgb[row][1] * light[1] +
                            r.toSrgb[row][2] * light[2]);
    }
    intoGamut(rgb);
    for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<cmsFloat32Number>(srgbEncode(rgb[c]));
    }
    return TRUE;
}

// The colorants of an RGB profile as the columns of a matrix to the PCS (adapted to D50).
bool colorants(cmsHPROFILE profile, cmsMAT3& matrix) {
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                     cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        if (xyz == nullptr) {
            return false;
        }
        matrix.v[0].n[c] = xyz->X;
        matrix.v[1].n[c] = xyz->Y;
        matrix.v[2].n[c] = xyz->Z;
    }
    return true;
}

// The picture's linear light to sRGB's, white adapted to D65 by Little CMS (Bradford).
bool matrixToSrgb(const ColourDescription& colour, double toSrgb[3][3]) {
    for (const float v : colour.primaries) {
        if (!std::isfinite(v) || v < 0 || v > 1) {
            return false;
        }
    }
    if (!std::isfinite(colour.white[0]) || !std::isfinite(colour.white[1]) ||
        colour.white[1] <= 0.01f || colour.white[0] < 0 || colour.white[0] > 1) {
        return false;
    }
    const cmsCIExyY white{colour.white[0], colour.white[1], 1.0};
    const cmsCIExyYTRIPLE points{{colour.primaries[0], colour.primaries[1], 1.0},
                                 {colour.primaries[2], colour.primaries[3], 1.0},
                                 {colour.primaries[4], colour.primaries[5], 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    if (linear == nullptr) {
        return false;
    }
    cmsToneCurve* curves[3] = {linear, linear, linear};
    const Profile source(cmsCreateRGBProfile(&white, &points, curves));
    cmsFreeToneCurve(linear);
    const Profile srgb(cmsCreate_sRGBProfile());
    cmsMAT3 fromSource, fromSrgb, toSrgbPcs, product;
    if (!source || !srgb || !colorants(source.get(), fromSource) ||
        !colorants(srgb.get(), fromSrgb) || !_cmsMAT3inverse(&fromSrgb, &toSrgbPcs)) {
        return false;
    }
    _cmsMAT3per(&product, &toSrgbPcs, &fromSource);
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            toSrgb[row][c] = product.v[row].n[c];
            if (!std::isfinite(toSrgb[row][c])) {
                return false;
            }
        }
    }
    return true;
}

Conversion hdrConversion(const ColourDescription& colour) {
    HdrRendering rendering;
    rendering.hlg = colour.curve == ToneCurve::kHlg;
    if (!matrixToSrgb(colour, rendering.toSrgb)) {
        return nullptr;
    }
    // Luminance is sRGB's of the same light, as the matrix keeps white.
    constexpr double kSrgbLuminance[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row) {
            rendering.luminance[c] += kSrgbLuminance[row] * rendering.toSrgb[row][c];
        }
    }
    // A device link holding the rendering as a table, for Little CMS to apply to 8-bit pixels.
    const Profile link(cmsCreateProfilePlaceholder(nullptr));
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* table = cmsStageAllocCLutFloat(nullptr, kGridPoints, 3, 3, nullptr);
    bool built = link && pipeline != nullptr && table != nullptr &&
                 cmsStageSampleCLutFloat(table, renderHdr, &rendering, 0) &&
                 cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, table);
    if (!built && table != nullptr) {
        cmsStageFree(table);
    }
    if (built) {
        cmsSetProfileVersion(link.get(), 4.3);
        cmsSetDeviceClass(link.get(), cmsSigLinkClass);
        cmsSetColorSpace(link.get(), cmsSigRgbData);
        cmsSetPCS(link.get(), cmsSigRgbData);
        built = cmsWriteTag(link.get(), cmsSigAToB0Tag, pipeline);
    }
    if (pipeline != nullptr) {
        cmsPipelineFree(pipeline);
    }
    if (!built) {
        return nullptr;
    }
    auto conversion = std::make_shared<ColourConversion>();
    conversion->transform = cmsCreateTransform(link.get(), TYPE_BGR_8, nullptr, TYPE_BGR_8,
                                               INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    return conversion->transform != nullptr ? Conversion(std::move(conversion)) : nullptr;
}

// As conversionFor: one per colour description, made on first use.
Conversion cachedHdrConversion(const ColourDescription& colour) {
    constexpr std::size_t kMostDescriptions = 16;
    static std::mutex guard;
    static std::map<std::string, Conversion> cache;
    std::string key(reinterpret_cast<const char*>(colour.primaries), sizeof colour.primaries);
    key.append(reinterpret_cast<const char*>(colour.white), sizeof colour.white);
    key.push_back(static_cast<char>(colour.curve));
    const std::lock_guard lock(guard);
    if (const auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    if (cache.size() >= kMostDescriptions) {
        cache.clear();
    }
    Conversion conversion = hdrConversion(colour);
    return cache.emplace(std::move(key), std::move(conversion)).first->second;
}

}  // namespace

ToneCurve toneCurveOfCode(int transfer) {
    switch (transfer) {
        case 8:
            return ToneCurve::kLinear;
        case 16:
            return ToneCurve::kPq;
        case 18:
            return ToneCurve::kHlg;
        default:
            return ToneCurve::kSrgb;
    }
}

std::optional<ColourDescription> describedByCodes(int primaries, int transfer) {
    // H.273's table: red, green and blue x, y, then white x, y.
    struct Coded {
        int code;
        float xy[8];
    };
    static constexpr float kD65[2] = {0.3127f, 0.3290f};
    static constexpr Coded kTable[] = {
        {1, {0.640f, 0.330f, 0.300f, 0.600f, 0.150f, 0.060f, kD65[0], kD65[1]}},
        {4, {0.670f, 0.330f, 0.210f, 0.710f, 0.140f, 0.080f, 0.310f, 0.316f}},
        {5, {0.640f, 0.330f, 0.290f, 0.600f, 0.150f, 0.060f, kD65[0], kD65[1]}},
        {6, {0.630f, 0.340f, 0.310f, 0.595f, 0.155f, 0.070f, kD65[0], kD65[1]}},
        {7, {0.630f, 0.340f, 0.310f, 0.595f, 0.155f, 0.070f, kD65[0], kD65[1]}},
        {8, {0.681f, 0.319f, 0.243f, 0.692f, 0.145f, 0.049f, 0.310f, 0.316f}},
        {9, {0.708f, 0.292f, 0.170f, 0.797f, 0.131f, 0.046f, kD65[0], kD65[1]}},
        {10, {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f / 3, 1.0f / 3}},
        {11, {0.680f, 0.320f, 0.265f, 0.690f, 0.150f, 0.060f, 0.314f, 0.351f}},
        {12, {0.680f, 0.320f, 0.265f, 0.690f, 0.150f, 0.060f, kD65[0], kD65[1]}},
        {22, {0.630f, 0.340f, 0.295f, 0.605f, 0.155f, 0.077f, kD65[0], kD65[1]}},
    };
    for (const Coded& coded : kTable) {
        if (coded.code == primaries) {
            ColourDescription colour;
            std::copy(coded.xy, coded.xy + 6, colour.primaries);
            std::copy(coded.xy + 6, coded.xy + 8, colour.white);
            colour.curve = toneCurveOfCode(transfer);
            return colour;
        }
    }
    return std::nullopt;
}

void convertToSrgb(Raster& raster, const ColourDescription& colour) {
    if (colour.curve != ToneCurve::kPq && colour.curve != ToneCurve::kHlg) {
        convertToSrgb(raster, profileFromPrimaries(colour.primaries, colour.white, colour.curve));
        return;
    }
    if (raster.empty()) {
        return;
    }
    const Conversion conversion = cachedHdrConversion(colour);
    if (!conversion) {
        return;
    }
    for (std::int32_t y = 0; y < raster.height(); ++y) {
        std::uint8_t* row = raster.scanLine(y);
        cmsDoTransform(conversion->transform, row, row,
                       static_cast<cmsUInt32Number>(raster.width()));
    }
}

}  // namespace quorlen
