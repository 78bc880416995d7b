#include "picturefiles/colourprofile.h"

#include <lcms2.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quorlen {
namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

using Transform = std::shared_ptr<void>;

bool describesSrgb(cmsHPROFILE profile) {
    char text[256] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
    return std::string(text).find("sRGB") != std::string::npos;
}

// The transform for a profile, made on first use; null when no conversion is wanted. A run of
// photographs from one camera shares one; the cache stays small whatever the run holds.
Transform transformFor(std::span<const std::uint8_t> icc) {
    constexpr std::size_t kMostProfiles = 32;
    static std::mutex guard;
    static std::map<std::string, Transform> cache;
    std::string key(reinterpret_cast<const char*>(icc.data()), icc.size());
    const std::lock_guard lock(guard);
    if (const auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    if (cache.size() >= kMostProfiles) {
        cache.clear();  // transforms in use live on in their callers' hands
    }
    Transform transform;
    const Profile source(
        cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    if (source && cmsGetColorSpace(source.get()) == cmsSigRgbData && !describesSrgb(source.get())) {
        const Profile srgb(cmsCreate_sRGBProfile());
        // No cache inside the transform, so that threads may share it.
        if (cmsHTRANSFORM made =
                cmsCreateTransform(source.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8,
                                   INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE)) {
            transform.reset(made, cmsDeleteTransform);
        }
    }
    return cache.emplace(std::move(key), std::move(transform)).first->second;
}

}  // namespace

void convertToSrgb(Raster& raster, std::span<const std::uint8_t> iccProfile) {
    if (iccProfile.empty() || raster.empty()) {
        return;
    }
    const Transform transform = transformFor(iccProfile);
    if (!transform) {
        return;
    }
    for (std::int32_t y = 0; y < raster.height(); ++y) {
        std::uint8_t* row = raster.scanLine(y);
        cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(raster.width()));
    }
}

std::vector<std::uint8_t> profileFromPrimaries(const float primaries[6], const float white[2]) {
    constexpr float kSrgb[6] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f};
    bool srgb = std::abs(white[0] - 0.3127f) < 0.001f && std::abs(white[1] - 0.3290f) < 0.001f;
    for (int i = 0; i < 6; ++i) {
        srgb = srgb && std::abs(primaries[i] - kSrgb[i]) < 0.001f;
    }
    if (srgb) {
        return {};
    }
    const cmsCIExyY whitePoint{white[0], white[1], 1.0};
    const cmsCIExyYTRIPLE points{{primaries[0], primaries[1], 1.0},
                                 {primaries[2], primaries[3], 1.0},
                                 {primaries[4], primaries[5], 1.0}};
    // The sRGB curve: IEC 61966-2-1 as a parametric curve of type 4.
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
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

}  // namespace quorlen
