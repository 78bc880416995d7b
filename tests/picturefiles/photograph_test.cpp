#include "picturefiles/photograph.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QLocale>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exif_jpeg.h"
#include "flat_jpeg.h"
#include "picturefiles/loader.h"
#include "picturefiles/readers/readers.h"
#include "picturefiles/rgbapicture.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "raster/processors.h"
#include "temp_folder.h"
#include "test_paths.h"

namespace quorlen {
namespace {

using testing_support::dataPath;

const Rgb kRed{200, 30, 40}, kBlue{20, 60, 220}, kGreen{30, 180, 60};

std::string fixture(const std::string& name) {
    return dataPath("formats/" + name).string();
}

std::string publicFixture(const std::string& name) {
    return (testing_support::publicFixtures() / name).string();
}

void expectNear(Rgb actual, Rgb expected, int tolerance, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

// The pattern upright: red on the left, blue top right, green bottom right.
void expectUprightPattern(const Raster& raster, int tolerance, const std::string& what) {
    ASSERT_EQ(raster.width(), 32) << what;
    ASSERT_EQ(raster.height(), 20) << what;
    expectNear(raster.pixel(2, 2), kRed, tolerance, what + " top left");
    expectNear(raster.pixel(29, 2), kBlue, tolerance, what + " top right");
    expectNear(raster.pixel(2, 17), kRed, tolerance, what + " bottom left");
    expectNear(raster.pixel(29, 17), kGreen, tolerance, what + " bottom right");
}

TEST(Photographs, EveryNewFormatReadsThePattern) {
    const struct {
        const char* file;
        int tolerance;
    } cases[] = {
        {"fixture.heic", 4}, {"fixture.heif", 4}, {"fixture.hif", 4},  {"fixture.avif", 6},
        {"fixture.webp", 6}, {"fixture.jxl", 0},  {"fixture.dng", 12},
    };
    for (const auto& c : cases) {
        expectUprightPattern(*readPhotograph(fixture(c.file), {}), c.tolerance, c.file);
        // The registry reads them too: backgrounds, the preview, quorlen-cli convert.
        expectUprightPattern(*LoadPictureAsBitmap(fixture(c.file)), c.tolerance,
                             std::string(c.file) + " as a picture");
    }
}

TEST(Photographs, EveryExifOrientationComesOutUpright) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string file = fixture("orientation-" + std::to_string(orientation) + ".jpg");
        expectUprightPattern(*readPhotograph(file, {.minSide = 0, .upright = true}), 12, file);
        // Switched off, the pixels stay as they lie.
        const auto asStored = readPhotograph(file, {.minSide = 0, .upright = false});
        EXPECT_EQ(asStored->width(), orientation >= 5 ? 20 : 32) << file;
    }
    for (const char* file : {"orientation-6.webp", "orientation-6.jxl"}) {
        expectUprightPattern(*readPhotograph(fixture(file), {}), 12, file);
        EXPECT_EQ(readPhotograph(fixture(file), {.minSide = 0, .upright = false})->width(), 20)
            << file;
    }
}

// Grey AVIF keeps its levels at every depth and range: black, mid-grey and white columns, which
// a limited range leaves at 16 and 235 unless it is expanded.
TEST(Photographs, GreyAvifIsExpandedFromItsRangeAtEveryDepth) {
    for (const char* file : {"grey-8bit-limited.avif", "grey-10bit-limited.avif",
                             "grey-12bit-limited.avif", "grey-10bit-full.avif"}) {
        const auto grey = readPhotograph(fixture(file), {});
        ASSERT_EQ(grey->width(), 32) << file;
        expectNear(grey->pixel(5, 10), Rgb{0, 0, 0}, 2, std::string(file) + " black");
        expectNear(grey->pixel(16, 10), Rgb{128, 128, 128}, 2, std::string(file) + " grey");
        expectNear(grey->pixel(28, 10), Rgb{255, 255, 255}, 2, std::string(file) + " white");
    }
}

// The pattern's right half transparent over a hidden blue: its opacity comes with the colour,
// turned with it; asked for without it, the photograph is shown over white, never over the
// hidden colour or black; as a picture it keeps its alpha.
TEST(Photographs, TransparencyComesWithTheColour) {
    for (const char* file :
         {"transparent.avif", "transparent.heic", "transparent.webp", "transparent.jxl"}) {
        std::unique_ptr<Raster> alpha;
        const auto colour = readPhotograph(fixture(file), {.minSide = 0, .alpha = &alpha});
        ASSERT_TRUE(alpha) << file;
        ASSERT_EQ(alpha->width(), colour->width()) << file;
        EXPECT_EQ(alpha->pixel(4, 10), (Rgb{255, 255, 255})) << file;
        EXPECT_EQ(alpha->pixel(28, 10), (Rgb{0, 0, 0})) << file;
        expectNear(colour->pixel(4, 10), kRed, 4, file);

        const auto shown = readPhotograph(fixture(file), {});
        expectNear(shown->pixel(4, 10), kRed, 4, std::string(file) + " opaque half");
        EXPECT_EQ(shown->pixel(28, 10), (Rgb{255, 255, 255})) << file;

        const auto picture = readPictureAsShown(fixture(file));
        EXPECT_TRUE(picture->transparent()) << file;
    }
    // An opaque photograph has no opacity to carry.
    std::unique_ptr<Raster> none;
    readPhotograph(fixture("fixture.avif"), {.minSide = 0, .alpha = &none});
    EXPECT_FALSE(none);
}

// An alpha plane coded in limited range (16 to 235) is expanded as grey is, in colour and grey
// files alike: the clear corners come out clear, the flower opaque and every edge as in the
// picture the files were encoded from.
TEST(Photographs, LimitedRangeAlphaIsExpanded) {
    QUORLEN_NEED_PUBLIC_FIXTURES();
    const auto source = readPictureAsShown(publicFixture("alpha-limited-source.png"));
    const auto* original = dynamic_cast<const RgbaPicture*>(source.get());
    ASSERT_NE(original, nullptr);
    for (const char* file : {"alpha-limited.avif", "alpha-limited-grey.avif"}) {
        std::unique_ptr<Raster> alpha;
        readPhotograph(publicFixture(file), {.minSide = 0, .alpha = &alpha});
        ASSERT_TRUE(alpha) << file;
        ASSERT_EQ(alpha->width(), original->width()) << file;
        ASSERT_EQ(alpha->height(), original->height()) << file;
        EXPECT_EQ(alpha->pixel(0, 0).r, 0) << file << " clear corner";
        EXPECT_EQ(alpha->pixel(64, 64).r, 255) << file << " opaque flower";
        double off = 0;
        for (int y = 0; y < alpha->height(); ++y) {
            for (int x = 0; x < alpha->width(); ++x) {
                off += std::abs(alpha->pixel(x, y).r - original->row(y)[4 * x + 3]);
            }
        }
        EXPECT_LT(off / (alpha->width() * alpha->height()), 0.5) << file;
    }
}

// A layered AVIF whose operating point selects its base layer (360 x 182, the size it
// declares) while it also codes a larger one: it shows exactly what the base layer decodes to
// alone. Without the operating point it shows its top layer at the declared size; without any
// property that makes it layered, its larger layer is refused as any picture coding more than it
// declares.
TEST(Photographs, LayeredAvifShowsTheLayerItSelects) {
    QUORLEN_NEED_PUBLIC_FIXTURES();
    const auto base =
        decodeHeifPhoto(readPictureFile(publicFixture("layered-base.avif")), 0).raster;
    ASSERT_EQ(base->width(), 360);
    ASSERT_EQ(base->height(), 182);
    const auto sameAsBase = [&base](const Raster& raster) {
        for (int y = 0; y < raster.height(); ++y) {
            if (std::memcmp(raster.scanLine(y), base->scanLine(y), 3 * std::size_t(360)) != 0) {
                return false;
            }
        }
        return true;
    };
    const struct {
        std::vector<std::string> hidden;  // properties renamed out of the reader's sight
        bool refused, selected;
    } cases[] = {
        {{}, false, true},
        {{"a1op"}, false, false},
        {{"a1op", "lsel"}, true, false},
    };
    for (const auto& c : cases) {
        auto bytes = readPictureFile(publicFixture("layered.avif"));
        std::string what = "hidden:";
        for (const std::string& name : c.hidden) {
            const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
            ASSERT_NE(at, bytes.end()) << name;
            std::copy_n("zzzz", 4, at);
            what += " " + name;
        }
        try {
            const auto photo = decodeHeifPhoto(bytes, 0);
            EXPECT_FALSE(c.refused) << what;
            ASSERT_EQ(photo.raster->width(), 360) << what;
            ASSERT_EQ(photo.raster->height(), 182) << what;
            EXPECT_EQ(sameAsBase(*photo.raster), c.selected) << what;
        } catch (const Error& e) {
            EXPECT_TRUE(c.refused) << what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("where it declares 360 x 182"), std::string::npos)
                << e.what();
        }
    }
}

// The thumbnail an AVIF file carries stands in for the picture wherever it covers the cell, as
// a HEIC file's does; a cell larger than it gets the picture.
TEST(Photographs, AnAvifThumbnailServesTheCellsItCovers) {
    const struct {
        std::int32_t minSide;
        std::int32_t width, height;
    } cases[] = {{8, 16, 10}, {10, 16, 10}, {11, 32, 20}, {0, 32, 20}};
    for (const auto& c : cases) {
        const auto photo = readPhotograph(fixture("thumbnail.avif"), {.minSide = c.minSide});
        EXPECT_EQ(photo->width(), c.width) << c.minSide;
        EXPECT_EQ(photo->height(), c.height) << c.minSide;
        // Either way the pattern: red on the left, green bottom right.
        expectNear(photo->pixel(1, photo->height() / 2), kRed, 12, "left");
        expectNear(photo->pixel(photo->width() - 2, photo->height() - 2), kGreen, 12,
                   "bottom right");
    }
}

// Decoders given threads when processors are idle give the pixels they give on one thread.
TEST(Photographs, ThreadedDecodingGivesThePixelsOfOneThread) {
    struct BudgetBack {
        ~BudgetBack() { setProcessorBudget(0); }
    } budgetBack;
    // Several JPEG XL groups each way; a HEIF grid of many tiles.
    const std::string files[] = {fixture("textured.jxl"),
                                 dataPath("corrupt/heif_grid_tiles_outside_output.heic").string()};
    for (const std::string& file : files) {
        setProcessorBudget(1);
        const auto alone = readPhotograph(file, {});
        setProcessorBudget(std::max(4, availableProcessors()));
        const auto threaded = readPhotograph(file, {});
        ASSERT_EQ(alone->width(), threaded->width()) << file;
        ASSERT_EQ(alone->height(), threaded->height()) << file;
        for (std::int32_t y = 0; y < alone->height(); ++y) {
            ASSERT_EQ(std::memcmp(alone->scanLine(y), threaded->scanLine(y),
                                  3 * static_cast<std::size_t>(alone->width())),
                      0)
                << file << " row " << y;
        }
    }
}

// Animations show their first frame (the pattern; the frames after it are flat colours), at
// full size and for a cell; a sequence without a still picture is decoded from its track.
TEST(Photographs, AnimationsShowTheirFirstFrame) {
    const struct {
        const char* file;
        int tolerance;
    } cases[] = {{"animated.webp", 0}, {"sequence-frames.avif", 3}};
    for (const auto& c : cases) {
        expectUprightPattern(*readPhotograph(fixture(c.file), {}), c.tolerance, c.file);
        expectUprightPattern(*readPhotograph(fixture(c.file), {.minSide = 20}), c.tolerance,
                             std::string(c.file) + " for a cell");
        expectUprightPattern(*LoadPictureAsBitmap(fixture(c.file)), c.tolerance,
                             std::string(c.file) + " as a picture");
    }
    // Brands that name no still picture over an item table libheif would read: the track's
    // first frame, red, at its 16 x 16.
    const auto red = readPhotograph(fixture("sequence-only.avif"), {});
    ASSERT_EQ(red->width(), 16);
    ASSERT_EQ(red->height(), 16);
    expectNear(red->pixel(8, 8), kRed, 3, "sequence-only.avif");
}

// A photograph whose extension's reader refuses it is read by the reader its first bytes point
// to, and says so; one that no reader reads keeps the refusal of its extension's.
TEST(Photographs, AnExtensionThatLiesIsToldAndReadPast) {
    const struct {
        const char* file;
        const char* warning;  // empty: read by its own reader, without a warning
    } cases[] = {
        {"jpeg-named.nef", "jpeg-named.nef is a JPEG picture named .nef; read as JPEG"},
        {"jpeg-named.heic", "jpeg-named.heic is a JPEG picture named .heic; read as JPEG"},
        {"png-named.jpg", "png-named.jpg is a PNG picture named .jpg; read as PNG"},
        {"fixture.jpg", ""},
        {"fixture.heic", ""},
    };
    for (const auto& c : cases) {
        std::string warning;
        const auto photo = readPhotograph(fixture(c.file), {.minSide = 0, .warning = &warning});
        expectUprightPattern(*photo, 4, c.file);
        if (*c.warning == '\0') {
            EXPECT_EQ(warning, "") << c.file;
        } else {
            EXPECT_TRUE(warning.ends_with(c.warning)) << c.file << ": " << warning;
        }
        std::string shown;
        readPictureAsShown(fixture(c.file), nullptr, &shown);
        EXPECT_EQ(shown, warning) << c.file;
    }

    testing_support::TempFolder folder;
    const auto named = [&folder](const std::string& name, const std::vector<std::uint8_t>& b) {
        const std::string path = (folder.path() / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    };
    const std::vector<std::uint8_t> jpeg = readPictureFile(fixture("fixture.jpg"));
    // A JPEG cut after its header: the refusal of the reader its name gives stands.
    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + 200);
    const std::vector<std::uint8_t> tiff = readPictureFile(fixture("fixture.tif"));
    const struct {
        std::string path;
        const char* refusal;
    } refused[] = {
        {named("cut.jpg", cut), "JPEG"},
        {named("cut.heic", cut), "HEIF"},
        // A raw file is a TIFF file: its refusal is not taken for another format's.
        {named("tiff.nef", tiff), "RAW"},
        {named("nothing.webp", {'n', 'o', 't', 'h', 'i', 'n', 'g', ' ', 'a', 't', ' ', 'a'}),
         "WebP"},
    };
    for (const auto& c : refused) {
        std::string warning;
        try {
            readPhotograph(c.path, {.minSide = 0, .warning = &warning});
            ADD_FAILURE() << c.path << " read";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos)
                << c.path << ": " << e.what();
        }
        EXPECT_EQ(warning, "") << c.path;
    }
}

// Sequences whose sample tables point past the file or declare a picture over the limits.
TEST(Photographs, HostileSequencesAreRefused) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"avis_sample_offset_past_the_file.avif", "pictures lie outside the file"},
        {"avis_huge_sample_size.avif", "pictures lie outside the file"},
        {"avis_sample_entry_over_picture_limits.avif", "Picture size 65535 x 65535"},
    };
    for (const auto& c : cases) {
        try {
            readPhotograph(dataPath(std::string("corrupt/") + c.file).string(), {});
            ADD_FAILURE() << c.file << " read";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.file << ": " << e.what();
        }
    }
}

// What a viewer shows, as the preview does: every photograph format upright by its
// orientation, whatever the format stores it as.
TEST(Photographs, PicturesAsShownAreUpright) {
    for (const char* file : {"orientation-6.jpg", "orientation-6.webp", "orientation-6.jxl"}) {
        const auto picture = readPictureAsShown(fixture(file));
        EXPECT_EQ(picture->width(), 32) << file;
        EXPECT_EQ(picture->height(), 20) << file;
    }
}

TEST(Photographs, ReducedSizesKeepTheShorterSideAsked) {
    // WebP scales in the decoder; the shorter side never drops below what is asked.
    const auto webp = readPhotograph(fixture("fixture.webp"), {.minSide = 10});
    EXPECT_EQ(webp->height(), 10);
    EXPECT_EQ(webp->width(), 16);
    // A raw file's preview serves while it is large enough; beyond that LibRaw decodes the raw
    // data at half size (64 x 40 sensor cells give 32 x 20).
    const auto preview = decodeRawPhoto(readPictureFile(fixture("fixture.dng")), 20);
    expectUprightPattern(*preview.raster, 12, "raw preview");
    const auto decoded = decodeRawPhoto(readPictureFile(fixture("fixture.dng")), 21);
    ASSERT_EQ(decoded.raster->width(), 32);
    ASSERT_EQ(decoded.raster->height(), 20);
    const Rgb left = decoded.raster->pixel(4, 10), top = decoded.raster->pixel(28, 4),
              bottom = decoded.raster->pixel(28, 16);
    EXPECT_GT(left.r, left.g + 50) << "red on the left";
    EXPECT_GT(top.b, top.r + 50) << "blue at the top right";
    EXPECT_GT(bottom.g, bottom.r + 50) << "green at the bottom right";
}

// The bytes this process has read from files so far (the kernel's count, every read and pread).
std::uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    return 0;
}

// fixture.dng with its raw image (the file's last part) made `width` x `height` of 16-bit zeros.
std::vector<std::uint8_t> dngWithRawOf(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> dng = readPictureFile(fixture("fixture.dng"));
    const auto u32 = [&dng](std::size_t at) {
        return std::uint32_t{dng[at]} | std::uint32_t{dng[at + 1]} << 8 |
               std::uint32_t{dng[at + 2]} << 16 | std::uint32_t{dng[at + 3]} << 24;
    };
    const auto setU32 = [&dng](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            dng[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    // Each entry: tag, type, count, value; the raw image's in the sub-IFD that tag 330 names.
    const auto entries = [&](std::size_t ifd, auto&& visit) {
        const std::size_t count = dng[ifd] | dng[ifd + 1] << 8;
        for (std::size_t e = ifd + 2; e < ifd + 2 + 12 * count; e += 12) {
            visit(static_cast<std::uint16_t>(dng[e] | dng[e + 1] << 8), e + 8);
        }
    };
    std::size_t sub = 0, rawAt = 0;
    entries(u32(4), [&](std::uint16_t tag, std::size_t value) {
        if (tag == 330) {
            sub = u32(value);
        }
    });
    entries(sub, [&](std::uint16_t tag, std::size_t value) {
        if (tag == 256)
            setU32(value, width);
        if (tag == 257 || tag == 278)
            setU32(value, height);
        if (tag == 279)
            setU32(value, 2 * width * height);
        if (tag == 273)
            rawAt = u32(value);
    });
    EXPECT_GT(rawAt, 0u);
    dng.resize(rawAt + std::size_t{2} * width * height, 0);
    return dng;
}

// A raw file whose preview serves the cell is read for its headers and preview alone, not for
// its raw data; one whose preview is too small is decoded from the raw data, which is read.
TEST(Photographs, RawPreviewsAreReadWithoutTheRawData) {
    testing_support::TempFolder temp;
    const std::string file = (temp.path() / "large-raw.dng").string();
    {
        const std::vector<std::uint8_t> dng = dngWithRawOf(2000, 1500);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(dng.data()), std::streamsize(dng.size()));
    }
    const std::uint64_t rawBytes = 2 * 2000 * 1500;
    readPhotograph(file, {.minSide = 0});  // loads the module, which is read once
    const struct {
        std::int32_t minSide;
        std::int32_t width;  // the preview's 32, or LibRaw's half size
        bool rawRead;
    } cases[] = {{0, 32, false}, {20, 32, false}, {100, 1000, true}};
    for (const auto& c : cases) {
        const std::uint64_t before = bytesReadSoFar();
        const auto raster = readPhotograph(file, {.minSide = c.minSide});
        const std::uint64_t read = bytesReadSoFar() - before;
        EXPECT_EQ(raster->width(), c.width) << c.minSide;
        if (c.rawRead) {
            EXPECT_GE(read, rawBytes) << c.minSide;
        } else {
            // The headers and the preview, a window of the file at a time.
            EXPECT_LT(read, 256u * 1024) << c.minSide;
            expectNear(raster->pixel(4, 4), kRed, 8, "the preview");
        }
    }
    // Raw files LibRaw cannot read still show their previews, read from the file as well.
    const auto cut = readPhotograph(fixture("cut-raw-data.cr3"), {.minSide = 0});
    EXPECT_EQ(cut->width(), 1620);
}

TEST(Photographs, RawFilesWhoseRawDataIsGoneShowTheirLargestPreview) {
    // Canon files whose raw data was cut out; the CR3 also points at a dummy thumbnail and the
    // CRW at a dummy full-size JPEG, which give way to the previews that decode.
    const struct {
        const char* file;
        std::int32_t minSide, width, height;
    } cases[] = {
        {"cut-raw-data.cr3", 0, 1620, 1080},
        {"cut-raw-data.cr3", 100, 203, 135},  // decoded at 1/8
        {"cut-raw-data.crw", 0, 160, 120},
    };
    for (const auto& c : cases) {
        const auto photo = decodeRawPhoto(readPictureFile(fixture(c.file)), c.minSide);
        const Raster& raster = *photo.raster;
        ASSERT_EQ(raster.width(), c.width) << c.file;
        ASSERT_EQ(raster.height(), c.height) << c.file;
        EXPECT_EQ(photo.orientation, 1) << c.file;
        expectNear(raster.pixel(c.width / 8, c.height / 2), kRed, 8, c.file);
        expectNear(raster.pixel(c.width * 7 / 8, c.height / 8), kBlue, 8, c.file);
        expectNear(raster.pixel(c.width * 7 / 8, c.height * 7 / 8), kGreen, 8, c.file);
    }
    // The file's orientation still turns the preview upright.
    auto turned = readPictureFile(fixture("cut-raw-data.cr3"));
    const std::uint8_t upright[] = {0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00};
    const auto at =
        std::search(turned.begin(), turned.end(), std::begin(upright), std::end(upright));
    ASSERT_NE(at, turned.end());
    at[8] = 6;
    EXPECT_EQ(decodeRawPhoto(turned, 0).orientation, 6);

    // Neither raw data nor a preview: refused, saying so; a file that is no raw file at all is
    // refused as before.
    const auto bare = readPictureFile(dataPath("corrupt/raw_cut_without_preview.cr3").string());
    try {
        decodeRawPhoto(bare, 0);
        ADD_FAILURE() << "a raw file without raw data or preview was read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("holds no embedded preview"), std::string::npos)
            << e.what();
    }
    const std::vector<std::uint8_t> noise(4096, 0x33);
    try {
        decodeRawPhoto(noise, 0);
        ADD_FAILURE() << "noise was read as a raw file";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Cannot load image. Invalid or unexpected RAW image format.");
    }
}

TEST(Photographs, JpegDecodesAtTheStrongestScaleThatKeepsTheShorterSide) {
    // libjpeg-turbo decodes at 1/1, 1/2, 1/4 or 1/8, rounding sides up; the composer asks for
    // one cell, so a scale too strong would leave the photograph smaller than its cell.
    const testing_support::TempFolder folder;
    const struct {
        std::int32_t w, h, minSide, decodedW, decodedH;
    } cases[] = {
        {60, 39, 20, 60, 39},   {60, 40, 20, 30, 20},   {100, 79, 20, 50, 40},
        {100, 80, 20, 25, 20},  {200, 159, 20, 50, 40}, {200, 160, 20, 25, 20},
        {400, 160, 20, 50, 20}, {160, 400, 20, 20, 50},  // the shorter side rules, either way
        {640, 480, 20, 80, 60},                          // never stronger than 1/8
        {64, 48, 0, 64, 48},                             // 0 asks for the full size
    };
    for (const auto& c : cases) {
        testing_support::FlatJpeg flat;
        flat.width = c.w;
        flat.height = c.h;
        const std::string file = folder.file("scaled.jpg");
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << testing_support::encodeFlatJpeg(flat);
        const auto decoded = readPhotograph(file, {.minSide = c.minSide});
        EXPECT_EQ(decoded->width(), c.decodedW) << c.w << "x" << c.h << " for " << c.minSide;
        EXPECT_EQ(decoded->height(), c.decodedH) << c.w << "x" << c.h << " for " << c.minSide;
    }
}

// A JPEG of one colour carrying the given ICC profile (none when empty).
std::string jpegWithProfile(const testing_support::TempFolder& folder, const std::string& name,
                            Rgb colour, const std::vector<std::uint8_t>& profile) {
    const std::string file = folder.file(name);
    testing_support::FlatJpeg flat;
    flat.colour = colour;
    flat.quality = 98;
    flat.iccProfile = profile;
    std::ofstream(file, std::ios::binary) << testing_support::encodeFlatJpeg(flat);
    return file;
}

std::vector<std::uint8_t> saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Display P3 as phones describe it: P3 primaries, D65 white, the sRGB curve.
std::vector<std::uint8_t> displayP3() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return saved(profile);
}

TEST(Photographs, EmbeddedProfilesAreTakenToSrgbAndSrgbIsLeftAlone) {
    const testing_support::TempFolder folder;
    const Rgb p3Red{200, 60, 60};
    // The same numbers in Display P3 are a more saturated red; in sRGB, by the published
    // P3-to-sRGB matrix, about (218, 42, 53).
    const auto p3 = readPhotograph(jpegWithProfile(folder, "p3.jpg", p3Red, displayP3()), {});
    expectNear(p3->pixel(30, 30), {218, 42, 53}, 3, "Display P3");

    const auto plain = readPhotograph(jpegWithProfile(folder, "plain.jpg", p3Red, {}), {});
    const auto srgb = readPhotograph(
        jpegWithProfile(folder, "srgb.jpg", p3Red, saved(cmsCreate_sRGBProfile())), {});
    for (std::int32_t y = 0; y < 64; ++y) {
        ASSERT_EQ(0, std::memcmp(plain->scanLine(y), srgb->scanLine(y), 3 * 64)) << "row " << y;
    }
    expectNear(plain->pixel(30, 30), p3Red, 2, "no profile");
}

TEST(Photographs, DamagedExifMeansNoTurn) {
    const std::string exif6(
        "Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    const struct {
        std::string bytes;
        int orientation;
    } cases[] = {
        {exif6, 6},
        {exif6.substr(6), 6},                            // bare TIFF data, as WebP keeps it
        {exif6.substr(0, 20), 1},                        // cut inside the directory
        {std::string(exif6).replace(24, 1, "\x09"), 1},  // orientation 9 does not exist
        {std::string(64, '\xFF'), 1},
        {std::string(), 1},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(exifOrientation({data, c.bytes.size()}), c.orientation);
    }
}

// An EXIF block holding only a date taken and, when given, its offset.
std::vector<std::uint8_t> exifWithDate(const std::string& date, const std::string& offset) {
    ExifData* data = exif_data_new();
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    testing_support::setExifText(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, date);
    if (!offset.empty()) {
        testing_support::setExifText(data, EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL, offset);
    }
    unsigned char* block = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &block, &size);
    exif_data_unref(data);
    std::vector<std::uint8_t> bytes(block, block + size);
    std::free(block);
    return bytes;
}

TEST(Photograph, DatesTakenAreCheckedValuesLabelledInTheirRecordedClockTime) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const struct {
        const char* date;
        const char* offset;
        const char* label;  // nullptr: no date
        std::int64_t utcSeconds;
    } cases[] = {
        {"2026:12:16 12:00:00", "", "16/12/2026 12:00", 1797422400},
        {"2026:12:16 12:00:00", "+02:00", "16/12/2026 12:00", 1797415200},
        {"2026:12:16 12:00:00", "-14:00", "16/12/2026 12:00", 1797472800},
        // An offset beyond any time zone's is no offset.
        {"2026:12:16 12:00:00", "+15:00", "16/12/2026 12:00", 1797422400},
        {"2026:12:16 12:00:00", "+01:75", "16/12/2026 12:00", 1797422400},
        // Far dates stay dates, in order, without overflowing.
        {"2300:01:01 00:00:00", "", "01/01/2300 00:00", 10413792000},
        {"9999:12:31 23:59:59", "+14:00", "31/12/9999 23:59", 253402250399},
        {"0001:01:01 00:00:00", "", "01/01/0001 00:00", -62135596800},
        {"0000:01:01 00:00:00", "", nullptr, 0},
        {"2026:13:01 00:00:00", "", nullptr, 0},
        {"2026:02:30 00:00:00", "", nullptr, 0},
        {"2026:01:01 24:00:00", "", nullptr, 0},
        {"2026:01:01 10:60:00", "", nullptr, 0},
        {"2026-01-01 10:00:00", "", nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto taken = exifDateTaken(exifWithDate(c.date, c.offset));
        ASSERT_EQ(taken.has_value(), c.label != nullptr) << c.date << " " << c.offset;
        if (taken) {
            EXPECT_EQ(dateLabel(*taken), c.label) << c.date << " " << c.offset;
            EXPECT_EQ(taken->micros, c.utcSeconds * 1'000'000) << c.date << " " << c.offset;
        }
    }
    QLocale::setDefault(before);
}

TEST(Photograph, ExifIsFoundWhereverTheHeaderHoldsIt) {
    using testing_support::jpegSegment;
    const testing_support::TempFolder folder;
    const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "<x:xmpmeta/>";
    const struct {
        const char* what;
        std::vector<std::uint8_t> before;
    } cases[] = {
        {"first", {}},
        {"after a comment", jpegSegment(0xFE, "made with an image editor")},
        {"after JFIF", jpegSegment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14))},
        {"after an XMP block", jpegSegment(0xE1, xmp)},
        {"after an APP2 block", jpegSegment(0xE2, std::string("MPF\0", 4) + "MM")},
        {"behind a fill byte", {0xFF}},
    };
    for (const auto& c : cases) {
        const auto bytes =
            testing_support::photographWithExif(64, 48, 6, EXIF_BYTE_ORDER_INTEL, c.before);
        const std::string file = folder.file("photo.jpg");
        testing_support::writeFile(file, std::string(bytes.begin(), bytes.end()));
        // Turned upright, dated, and its orientation rewritten in place.
        const auto upright = readPhotograph(file, {});
        EXPECT_EQ(upright->width(), 48) << c.what;
        EXPECT_EQ(upright->height(), 64) << c.what;
        const auto taken = photographDateTaken(file);
        ASSERT_TRUE(taken.has_value()) << c.what;
        EXPECT_EQ(taken->micros, 1797415200LL * 1'000'000) << c.what;
        const auto rewritten = withExifOrientation(bytes, 1);
        ASSERT_TRUE(rewritten.has_value()) << c.what;
        EXPECT_EQ(exifOrientation(*rewritten), 1) << c.what;
        std::size_t changed = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            changed += bytes[i] != (*rewritten)[i] ? 1 : 0;
        }
        EXPECT_EQ(changed, 1u) << c.what;  // the low byte of the value, 6 to 1
    }
    // A damaged segment before the block hides it: no turn, no date, nothing rewritten.
    auto damaged = testing_support::photographWithExif(64, 48, 6, EXIF_BYTE_ORDER_INTEL,
                                                       jpegSegment(0xFE, "comment"));
    damaged[5] = 0xF0;  // the comment's length runs past the file
    EXPECT_EQ(exifOrientation(damaged), 1);
    EXPECT_FALSE(withExifOrientation(damaged, 1).has_value());
}

TEST(Photograph, HeifDatesAreReadFromTheirItemWhereverItLies) {
    // The file's start holds too little to find the item by searching it.
    Limits small = limits();
    small.dateHeadBytes = 16;
    const ScopedLimits scoped(small);
    const auto taken = photographDateTaken(fixture("date-d.heic"));
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->micros, 1556953687LL * 1'000'000);
    EXPECT_EQ(taken->offsetSeconds, 7200);
    EXPECT_FALSE(photographDateTaken(fixture("fixture.heic")).has_value());
    // The item table is bounded before libheif reads it, as when the picture is read.
    EXPECT_FALSE(photographDateTaken(dataPath("corrupt/heif_too_many_items.heic").string()));
    Limits fewItems = small;
    fewItems.heifMaxItems = 2;  // the dated file has a grid, its tile and its EXIF item
    const ScopedLimits fewer(fewItems);
    EXPECT_FALSE(photographDateTaken(fixture("date-d.heic")).has_value());
}

// The raw fixture with the value of its main directory's Orientation entry replaced.
std::vector<std::uint8_t> rawWithOrientation(std::vector<std::uint8_t> tiff, int orientation) {
    const bool intel = tiff.at(0) == 'I';
    const auto u16 = [&](std::size_t at) -> std::size_t {
        return intel ? tiff.at(at) | tiff.at(at + 1) << 8 : tiff.at(at) << 8 | tiff.at(at + 1);
    };
    const auto u32 = [&](std::size_t at) {
        return intel ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    const std::size_t directory = u32(4);
    for (std::size_t i = 0; i < u16(directory); ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        if (u16(entry) == 0x0112) {
            tiff.at(entry + 8) = static_cast<std::uint8_t>(intel ? orientation : 0);
            tiff.at(entry + 9) = static_cast<std::uint8_t>(intel ? 0 : orientation);
            return tiff;
        }
    }
    ADD_FAILURE() << "the raw fixture records no orientation";
    return tiff;
}

TEST(Photograph, RawOrientationsMapAsTheJpegPathDoes) {
    const std::vector<std::uint8_t> dng = readPictureFile(fixture("fixture.dng"));
    const struct {
        int recorded;
        int placed;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(decodeRawPhoto(rawWithOrientation(dng, c.recorded), 20).orientation, c.placed)
            << "recorded " << c.recorded;
    }
}

}  // namespace
}  // namespace quorlen
