#include "picturefiles/colourprofile.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picturefiles/loader.h"
#include "picturefiles/readers/readers.h"
#include "picturefiles/rgbapicture.h"
#include "raster/limits.h"
#include "test_paths.h"

namespace quorlen {
namespace {

using testing_support::dataPath;

std::string fixture(const std::string& name) {
    return dataPath("formats/" + name).string();
}

// A level stored linear, as the sRGB curve encodes it.
int srgbEncoded(int linear) {
    const double v = linear / 255.0;
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(encoded * 255));
}

void expectColour(Rgb actual, Rgb expected, int tolerance, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

// The fixtures' pattern at 32 x 20: red on the left, blue top right, green bottom right.
void expectPattern(const Raster& raster, Rgb red, Rgb blue, Rgb green, int tolerance,
                   const std::string& what) {
    ASSERT_EQ(raster.width(), 32) << what;
    ASSERT_EQ(raster.height(), 20) << what;
    expectColour(raster.pixel(2, 2), red, tolerance, what + " red");
    expectColour(raster.pixel(29, 2), blue, tolerance, what + " blue");
    expectColour(raster.pixel(29, 17), green, tolerance, what + " green");
}

Raster flat(std::int32_t width, Rgb colour) {
    Raster raster(width, 1);
    for (std::int32_t x = 0; x < width; ++x) {
        raster.setPixel(x, 0, colour);
    }
    return raster;
}

Rgb encoded(Rgb linear) {
    return {static_cast<std::uint8_t>(srgbEncoded(linear.r)),
            static_cast<std::uint8_t>(srgbEncoded(linear.g)),
            static_cast<std::uint8_t>(srgbEncoded(linear.b))};
}

std::vector<std::uint8_t> saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A profile of sRGB's primaries and white with a linear curve, described as `name`.
std::vector<std::uint8_t> linearSrgb(const char* name) {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", name);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    return saved(profile);
}

std::vector<std::uint8_t> linearGrey() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    return saved(profile);
}

// The colour profile a JPEG file carries, read with libjpeg.
std::vector<std::uint8_t> jpegProfile(const std::vector<std::uint8_t>& jpeg) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    JOCTET* icc = nullptr;
    unsigned int length = 0;
    std::vector<std::uint8_t> profile;
    if (jpeg_read_icc_profile(&cinfo, &icc, &length)) {
        profile.assign(icc, icc + length);
        std::free(icc);
    }
    jpeg_destroy_decompress(&cinfo);
    return profile;
}

TEST(ColourProfiles, ProfilesAreJudgedByTheirCurvesNotTheirNames) {
    // sRGB's colorants with a linear curve, named sRGB: mid-grey is 188 in sRGB, not 128.
    const struct {
        const char* file;
        int tolerance;
    } cases[] = {{"linear-srgb.png", 1}, {"linear-srgb.tif", 1}, {"linear-srgb.jpg", 4}};
    for (const auto& c : cases) {
        expectPattern(*LoadPictureAsBitmap(fixture(c.file)), encoded({200, 30, 40}),
                      encoded({20, 60, 220}), encoded({30, 180, 60}), c.tolerance, c.file);
    }
    Raster grey = flat(4, {128, 128, 128});
    convertToSrgb(grey, linearSrgb("GIMP built-in Linear sRGB"));
    expectColour(grey.pixel(0, 0), {188, 188, 188}, 1, "linear profile named sRGB");
}

TEST(ColourProfiles, GreyProfilesAreConvertedInEveryReader) {
    // A ramp from 0 to 255 over 64 columns, stored linear (or in PQ) and read as sRGB.
    const struct {
        const char* file;
        int tolerance;
        bool pq;
    } cases[] = {{"grey-linear.png", 1, false},  {"grey-linear-gama.png", 1, false},
                 {"grey-linear.jpg", 3, false},  {"grey-linear.jxl", 1, false},
                 {"grey-linear.webp", 1, false}, {"grey-linear.heic", 1, false},
                 {"grey-pq.jxl", 2, true},       {"grey-linear.avif", 1, false},
                 {"grey-pq.avif", 2, true}};
    // The PQ ramp, every 7th column, as an SDR display shows it: 203 cd/m2 at 212, a 1000
    // cd/m2 master's peak at white.
    const int pq[] = {0, 5, 27, 63, 115, 191, 249, 255, 255, 255};
    for (const auto& c : cases) {
        const auto raster = LoadPictureAsBitmap(fixture(c.file));
        ASSERT_EQ(raster->width(), 64) << c.file;
        for (std::int32_t x = 0; x < 64; x += 7) {
            const int want = c.pq ? pq[x / 7] : srgbEncoded(x * 255 / 63);
            const auto level = static_cast<std::uint8_t>(want);
            expectColour(raster->pixel(x, 8), {level, level, level}, c.tolerance,
                         std::string(c.file) + " column " + std::to_string(x));
        }
    }
}

// The fixtures' top row (the first picture of the sequences): grey steps of 4 columns each, PQ at
// 0, 10, 50, 100, 203, 400, 1000 and 4000 cd/m2, HLG at 0, 25, 50, 60, 75, 85, 95 and 100%; below
// them BT.2020's red, green and blue at reference white (203 cd/m2, 75% HLG).
TEST(ColourProfiles, HdrPicturesAreShownAsAnSdrDisplayWould) {
    constexpr int kReferenceWhite = 212;  // the display's peak is kept for highlights
    const struct {
        const char* file;
        int mid;        // the step below reference white: 100 cd/m2, 60% HLG
        int highlight;  // the step above: 400 cd/m2, 85% HLG
    } cases[] = {{"hdr-pq.avif", 158, 247},
                 {"hdr-hlg.avif", 145, 244},
                 // The same pictures as the first of an image sequence, colour in the track.
                 {"hdr-pq-sequence.avif", 158, 247},
                 {"hdr-hlg-sequence.avif", 145, 244}};
    for (const auto& c : cases) {
        const auto raster = LoadPictureAsBitmap(fixture(c.file));
        ASSERT_EQ(raster->width(), 32) << c.file;
        int previous = -1;
        for (int step = 0; step < 8; ++step) {
            const Rgb grey = raster->pixel(4 * step + 1, 1);
            const std::string what = std::string(c.file) + " step " + std::to_string(step);
            EXPECT_NEAR(grey.r, grey.g, 1) << what << ": grey stays grey";
            EXPECT_NEAR(grey.b, grey.g, 1) << what << ": grey stays grey";
            // Rising up to the master's peak, where it reaches white and stays.
            EXPECT_TRUE(grey.g > previous || (step >= 6 && grey.g == 255)) << what;
            previous = grey.g;
        }
        EXPECT_NEAR(raster->pixel(13, 1).g, c.mid, 3) << c.file;
        EXPECT_NEAR(raster->pixel(17, 1).g, kReferenceWhite, 3) << c.file;
        EXPECT_NEAR(raster->pixel(21, 1).g, c.highlight, 3) << c.file;
        EXPECT_LT(raster->pixel(21, 1).g, 252)
            << c.file << ": a highlight below peak is not clipped";
        EXPECT_GE(raster->pixel(25, 1).g, 254) << c.file;
        // Primaries beyond sRGB's keep their hue, brought in towards grey rather than clipped
        // channel by channel: the other channels are lifted off zero.
        const Rgb red = raster->pixel(1, 6), green = raster->pixel(5, 6),
                  blue = raster->pixel(9, 6);
        EXPECT_TRUE(red.r > 3 * red.g && red.r > 3 * red.b && red.g > 0 && red.b > 0) << c.file;
        EXPECT_TRUE(2 * green.g > 3 * green.r && 2 * green.g > 3 * green.b && green.r > 0 &&
                    green.b > 0)
            << c.file;
        EXPECT_TRUE(blue.b > 3 * blue.r && blue.b > 3 * blue.g && blue.g > 0) << c.file;
    }
}

// A PQ picture of the AV1 image format's test files beside its own SDR grade: shown at about the
// same level, where 10000 cd/m2 as white left it at a seventh of it.
TEST(ColourProfiles, PqPictureComesNearItsSdrGrade) {
    const std::filesystem::path folder =
        std::filesystem::path(QUORLEN_TEST_DATA) / "../../../shared/fixtures/public";
    const auto hdr = folder / "hdr_cosmos07296_cicp9-16-9_yuv420_limited_qp40.avif";
    const auto sdr = folder / "sdr_cosmos07296_cicp1-13-6_yuv420_limited_qp40.avif";
    if (!std::filesystem::exists(hdr) || !std::filesystem::exists(sdr)) {
        GTEST_SKIP() << "the public sample files are absent: " << folder;
    }
    const auto mean = [](const Raster& raster) {
        double sum = 0;
        for (std::int32_t y = 0; y < raster.height(); ++y) {
            for (std::int32_t x = 0; x < raster.width(); ++x) {
                const Rgb p = raster.pixel(x, y);
                sum += p.r + p.g + p.b;
            }
        }
        return sum / (3.0 * raster.width() * raster.height());
    };
    const double shown = mean(*LoadPictureAsBitmap(hdr.string()));
    const double graded = mean(*LoadPictureAsBitmap(sdr.string()));
    EXPECT_NEAR(shown / graded, 1.0, 0.25) << shown << " against " << graded;
}

// A colour description no matrix can be made from leaves the pixels as decoded.
TEST(ColourProfiles, UnusableHdrDescriptionsLeaveThePixelsAlone) {
    const float nan = std::nanf("");
    const ColourDescription cases[] = {
        {{0, 0, 0, 0, 0, 0}, {0.3127f, 0.329f}, ToneCurve::kPq},
        {{0.708f, 0.292f, 0.17f, 0.797f, 0.131f, 0.046f}, {0.3127f, 0}, ToneCurve::kHlg},
        {{nan, 0.292f, 0.17f, 0.797f, 0.131f, 0.046f}, {0.3127f, 0.329f}, ToneCurve::kPq},
        {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {0.3127f, 0.329f}, ToneCurve::kHlg}};
    for (const auto& colour : cases) {
        Raster raster = flat(3, {200, 30, 40});
        convertToSrgb(raster, colour);
        expectColour(raster.pixel(2, 0), {200, 30, 40}, 0, "unusable description");
    }
}

TEST(ColourProfiles, GreyProfilesMapEachChannelThroughTheirTones) {
    // A grey profile on colour pixels (or a grey picture decoded as three channels) keeps every
    // channel apart, and leaves alpha alone.
    const auto grey = linearGrey();
    Raster raster = flat(2, {200, 30, 40});
    convertToSrgb(raster, grey);
    expectColour(raster.pixel(1, 0), encoded({200, 30, 40}), 1, "grey profile on colour");

    RgbaPicture picture(1, 1);
    const std::uint8_t bgra[4] = {40, 30, 200, 77};
    std::memcpy(picture.row(0), bgra, 4);
    convertToSrgb(picture, linearSrgb("linear"));
    EXPECT_NEAR(picture.row(0)[0], srgbEncoded(40), 1);
    EXPECT_NEAR(picture.row(0)[2], srgbEncoded(200), 1);
    EXPECT_EQ(picture.row(0)[3], 77);
}

TEST(ColourProfiles, CmykJpegsGoThroughTheirProfile) {
    // Adobe-inverted CMYK with the SWOP profile, against Little CMS's jpgicc (ImageMagick with
    // -profile agrees within 6 levels): the blue lies outside SWOP's gamut.
    expectPattern(*LoadPictureAsBitmap(fixture("cmyk-swop.jpg")), {198, 41, 46}, {57, 82, 163},
                  {19, 178, 79}, 3, "cmyk-swop.jpg");

    // The flag says which way the samples run: inverted samples through the inverted
    // conversion give what plain ones give through the plain conversion.
    const auto profile = jpegProfile(readPictureFile(fixture("cmyk-swop.jpg")));
    const CmykToSrgb plain(profile, false), inverted(profile, true);
    ASSERT_TRUE(plain.usable());
    ASSERT_TRUE(inverted.usable());
    const std::uint8_t inks[8] = {0, 0, 0, 0, 10, 200, 30, 5};
    std::uint8_t flipped[8];
    for (int i = 0; i < 8; ++i) {
        flipped[i] = static_cast<std::uint8_t>(255 - inks[i]);
    }
    std::uint8_t fromPlain[6], fromInverted[6];
    plain.convertRow(inks, fromPlain, 2);
    inverted.convertRow(flipped, fromInverted, 2);
    EXPECT_EQ(0, std::memcmp(fromPlain, fromInverted, 6));
    EXPECT_GT(fromPlain[0], 240);  // no ink is paper white
    EXPECT_LT(fromPlain[3], 200);  // magenta ink takes green away
    // An RGB profile is no CMYK profile: such files keep the plain mixing of inks.
    EXPECT_FALSE(CmykToSrgb(linearSrgb("linear"), false).usable());
}

TEST(ColourProfiles, SrgbProfilesLeaveTheDecodedPixelsExactly) {
    // colord's sRGB profile in a JPEG; the same file with the profile's APP2 segments made
    // APP3, which no reader takes for a profile.
    const auto bytes = readPictureFile(fixture("srgb-profile.jpg"));
    auto unprofiled = bytes;
    for (std::size_t i = 0; i + 16 < unprofiled.size(); ++i) {
        if (unprofiled[i] == 0xFF && unprofiled[i + 1] == 0xE2 &&
            std::memcmp(&unprofiled[i + 4], "ICC_PROFILE", 11) == 0) {
            unprofiled[i + 1] = 0xE3;
        }
    }
    ASSERT_FALSE(jpegProfile(bytes).empty());
    ASSERT_TRUE(jpegProfile(unprofiled).empty());
    const auto withProfile = decodeJpegPhoto(bytes, 0).raster;
    const auto without = decodeJpegPhoto(unprofiled, 0).raster;
    for (std::int32_t y = 0; y < without->height(); ++y) {
        ASSERT_EQ(0, std::memcmp(withProfile->scanLine(y), without->scanLine(y),
                                 3 * static_cast<std::size_t>(without->width())))
            << "row " << y;
    }
}

TEST(ColourProfiles, UnusableProfilesLeaveThePixelsAlone) {
    Limits small = limits();
    small.maxColourProfileBytes = 64;
    const std::vector<std::uint8_t> garbage(600, 0x5A);
    auto cut = linearSrgb("linear");
    cut.resize(cut.size() / 2);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const struct {
        const char* what;
        std::vector<std::uint8_t> profile;
        bool smallLimits;
    } cases[] = {
        {"empty", {}, false},
        {"not a profile", garbage, false},
        {"cut short", cut, false},
        {"of another colour space", saved(lab), false},
        {"larger than the limit", linearSrgb("linear"), true},
    };
    for (const auto& c : cases) {
        std::optional<ScopedLimits> scoped;
        if (c.smallLimits) {
            scoped.emplace(small);
        }
        Raster raster = flat(3, {128, 64, 32});
        convertToSrgb(raster, c.profile);
        expectColour(raster.pixel(2, 0), {128, 64, 32}, 0, c.what);
        EXPECT_FALSE(CmykToSrgb(c.profile, false).usable()) << c.what;
    }
}

}  // namespace
}  // namespace quorlen
