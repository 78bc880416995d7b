/*
 * Checks the picture loaders end to end: fixture files go in by name, and the tests look at the
 * size, the transparency flag, sampled pixels, the error text and the decoding memory held. Most
 * files show one pattern, red on the left half, blue at the top right and green at the bottom
 * right, so a few sample points tell whether channels, row order and colour scaling came out
 * right. Files that no fixture can hold, such as oversized, damaged or special ones, are built in
 * a temporary folder at run time. The memory tests share process-wide counters, so they reset the
 * peak before the load they measure and expect nothing in use at the end.
 */
#include "picturefiles/loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "flat_jpeg.h"
#include "picturefiles/jpegpicture.h"
#include "picturefiles/photograph.h"
#include "picturefiles/registry.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "raster/memorybudget.h"
#include "temp_folder.h"
#include "test_paths.h"

namespace quorlen {
namespace {

using testing_support::dataPath;

// The three colours of the fixture pattern. Lossless formats must give them back exactly, so
// changing one means making the fixtures anew.
const Rgb kRed{200, 30, 40}, kBlue{20, 60, 220}, kGreen{30, 180, 60};

// One row of the format table below. The rows fill it by position, so the fields must keep their
// order.
struct FormatCase {
    const char* file;
    std::int32_t width, height;
    int tolerance;  // per channel; lossy and reduced-colour formats differ from the pattern
    bool grey;      // the file holds grey levels only
    // Expected value of the raster's own flag. It is false in each row here; files with
    // transparency have a test of their own.
    bool transparent;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the type's namespace.
// Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.file;
}

// Runs only the load step, without turning the picture into a raster, so the message comes from
// choosing the reader or from reading the file. Exceptions other than Error pass through and fail
// the calling test.
std::string errorOf(const std::string& name) {
    try {
        LoadGraphicFromFile(name);
    } catch (const Error& e) {
        return e.what();
    }
    // An ordinary text instead of a failure here: the caller's comparison with the expected
    // message then fails and shows that the load went through.
    return "no error";
}

// Integer grey level with weights that add up to 1000. The pattern's red gives (59800 + 17610 +
// 4560) / 1000 = 81, its blue 66 and its green 121. The division cuts off the fraction, which is
// one reason why the grey rows allow a difference of at least 1.
int luminance(Rgb c) {
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

// Adds nothing to the base class; its name ties the test body to the table of files that
// instantiates it.
class EveryExtension : public testing::TestWithParam<FormatCase> {};

TEST_P(EveryExtension, LoadsThePattern) {
    const FormatCase& c = GetParam();
    const auto raster = LoadPictureAsBitmap(dataPath(std::string("formats/") + c.file).string());
    // The size checks are fatal because the sample points below are worked out from the expected
    // size and could lie outside a smaller raster.
    ASSERT_EQ(raster->width(), c.width);
    ASSERT_EQ(raster->height(), c.height);
    EXPECT_EQ(raster->transparent(), c.transparent);
    // Sample inside each area of the pattern, away from the edges between them.
    const struct {
        // For 32 x 20 the points are (4, 2), (28, 2), (28, 17) and (4, 17): an eighth in from each
        // side, one in each quarter. The red half is sampled at the top and at the bottom, so a
        // picture read upside down shows on the right side.
        std::int32_t x, y;
        Rgb colour;
    } samples[] = {{c.width / 8, c.height / 8, kRed},
                   {c.width * 7 / 8, c.height / 8, kBlue},
                   {c.width * 7 / 8, c.height * 7 / 8, kGreen},
                   {c.width / 8, c.height * 7 / 8, kRed}};
    for (const auto& s : samples) {
        const Rgb got = raster->pixel(s.x, s.y);
        if (c.grey) {
            // The channels must agree exactly even in lossy files; the tolerance is for the level
            // alone, so checking red against it covers all three.
            EXPECT_EQ(got.r, got.g);
            EXPECT_EQ(got.g, got.b);
            EXPECT_NEAR(got.r, luminance(s.colour), c.tolerance) << s.x << "," << s.y;
        } else {
            EXPECT_NEAR(got.r, s.colour.r, c.tolerance) << s.x << "," << s.y;
            EXPECT_NEAR(got.g, s.colour.g, c.tolerance) << s.x << "," << s.y;
            EXPECT_NEAR(got.b, s.colour.b, c.tolerance) << s.x << "," << s.y;
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fixtures, EveryExtension, testing::Values(
    FormatCase{"fixture.jpg", 32, 20, 12, false, false},
    FormatCase{"fixture.jpeg", 32, 20, 12, false, false},
    FormatCase{"fixture.jpe", 32, 20, 12, false, false},
    FormatCase{"fixture.jfif", 32, 20, 12, false, false},
    FormatCase{"cmyk.jpg", 32, 20, 16, false, false},
    FormatCase{"grey.jpg", 32, 20, 6, true, false},
    FormatCase{"fixture.png", 32, 20, 0, false, false},
    FormatCase{"fixture.gif", 32, 20, 0, false, false},
    FormatCase{"fixture.bmp", 32, 20, 0, false, false},
    FormatCase{"fixture.dib", 32, 20, 0, false, false},
    FormatCase{"fixture.rle", 32, 20, 0, false, false},
    FormatCase{"fixture.ico", 32, 20, 0, false, false},
    FormatCase{"fixture.tga", 32, 20, 0, false, false},
    FormatCase{"fixture.win", 32, 20, 0, false, false},
    FormatCase{"fixture.vst", 32, 20, 0, false, false},
    FormatCase{"fixture.vda", 32, 20, 0, false, false},
    FormatCase{"fixture.icb", 32, 20, 0, false, false},
    FormatCase{"fixture.tif", 32, 20, 0, false, false},
    FormatCase{"fixture.tiff", 32, 20, 0, false, false},
    FormatCase{"fixture.eps", 32, 20, 0, false, false},
    FormatCase{"fixture.pcx", 32, 20, 0, false, false},
    FormatCase{"fixture.pcc", 32, 20, 0, false, false},
    FormatCase{"fixture.scr", 32, 20, 0, false, false},
    FormatCase{"fixture.rla", 32, 20, 0, false, false},
    FormatCase{"fixture.rpf", 32, 20, 0, false, false},
    FormatCase{"fixture.sgi", 32, 20, 0, false, false},
    FormatCase{"fixture.rgb", 32, 20, 0, false, false},
    FormatCase{"fixture.rgba", 32, 20, 0, false, false},
    FormatCase{"fixture.bw", 32, 20, 1, true, false},
    FormatCase{"fixture.psd", 32, 20, 0, false, false},
    FormatCase{"fixture.pdd", 32, 20, 0, false, false},
    FormatCase{"grey.psd", 32, 20, 1, true, false},
    FormatCase{"indexed.psd", 32, 20, 0, false, false},
    FormatCase{"cmyk.psd", 32, 20, 2, false, false},
    FormatCase{"fixture.ppm", 32, 20, 0, false, false},
    FormatCase{"fixture.pgm", 32, 20, 1, true, false},
    FormatCase{"fixture.cel", 32, 20, 3, false, false},
    FormatCase{"fixture.pic", 32, 20, 3, false, false},
    FormatCase{"fixture.psp", 32, 20, 0, false, false},
    FormatCase{"rle.psp", 32, 20, 0, false, false},
    FormatCase{"raw.psp", 32, 20, 0, false, false},
    FormatCase{"fixture.jp2", 32, 20, 0, false, false},
    FormatCase{"fixture.j2k", 32, 20, 0, false, false},
    FormatCase{"fixture.jpc", 32, 20, 0, false, false},
    FormatCase{"fixture.emf", 32, 20, 0, false, false}));
// clang-format on

// Every reader takes its share of the decoding memory before it decodes: with a budget smaller
// than a raster of the picture (so less than any decoding holds) each file is refused, saying
// what it needs; with room it is read, and its share is given back on return.
TEST(Loader, EveryReaderTakesItsShareOfTheDecodingMemoryFirst) {
    const char* const files[] = {"fixture.jpg", "fixture.png",     "alpha.png",    "fixture.gif",
                                 "fixture.bmp", "fixture-555.bmp", "fixture.tga",  "fixture.tif",
                                 "fixture.eps", "fixture.pcx",     "fixture.sgi",  "fixture.psd",
                                 "fixture.cel", "fixture.psp",     "fixture.jp2",  "fixture.emf",
                                 "fixture.wmf", "fixture.ppm",     "fixture.heic", "fixture.webp",
                                 "fixture.jxl", "fixture.dng"};
    for (const char* file : files) {
        const std::string path = dataPath(std::string("formats/") + file).string();
        {
            Limits small;
            // Three bytes for each of 32 x 20 pixels, 1920 in all. The same figure is the lower
            // bound for the peak in the second half of the loop.
            small.decodeMemoryBytes = 3 * 32 * 20;
            // Holds for the enclosing block only, so that the second load of the same file runs
            // with room again.
            const ScopedLimits scoped(small);
            resetDecodeMemoryPeak();
            // Stays as it is when the load succeeds, so the failure output then says that the file
            // was read.
            std::string message = "read";
            try {
                LoadPictureAsBitmap(path);
            } catch (const Error& e) {
                message = e.what();
            }
            EXPECT_NE(message.find("that decoding may hold at once"), std::string::npos)
                << file << ": " << message;
            // The refusal must come before any share is granted: even a small reservation made
            // ahead of the refused one would leave a peak above zero.
            EXPECT_EQ(decodeMemoryPeak(), 0) << file;
        }
        resetDecodeMemoryPeak();
        ASSERT_NO_THROW(LoadPictureAsBitmap(path)) << file;
        EXPECT_GT(decodeMemoryPeak(), 3 * 32 * 20) << file;
        // No reservation was passed in to keep the raster's share, so the whole amount has to be
        // back by now.
        EXPECT_EQ(decodeMemoryInUse(), 0) << file;
    }
}

// Backgrounds loaded side by side (pages composed together) wait for one another's memory:
// with room for one at a time, four loads of a TIFF never hold more, and each is read whole.
TEST(Loader, PicturesLoadedSideBySideStayWithinTheBudget) {
    const std::string path = dataPath("formats/fixture.tif").string();
    resetDecodeMemoryPeak();
    MemoryReservation kept;
    // Passing a reservation hands the raster's share to the caller, where otherwise it would be
    // given back on return. That makes both figures measurable: the peak while loading and what
    // remains afterwards.
    LoadPictureAsBitmap(path, &kept);
    const std::int64_t one = decodeMemoryPeak();  // what one load holds at its peak
    const std::int64_t share = kept.bytes();      // and what its raster keeps
    ASSERT_GT(share, 0);
    // Gives the measured share back before the threads start. Kept, it would take part of their
    // budget and the final check for zero in use would fail.
    kept = MemoryReservation();
    Limits room;
    // Room for one load at its peak but not for two: if one load peaks at 4000 bytes the budget is
    // 6000, and two peaks together would need 8000.
    room.decodeMemoryBytes = one * 3 / 2;
    const ScopedLimits scoped(room);
    resetDecodeMemoryPeak();
    std::atomic<int> read{0};
    {
        // The threads join when this block ends, so the checks after it see the final count and
        // all shares returned.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                try {
                    // Declared before the raster and so destroyed after it: the share is given
                    // back only once the pixels it stands for are gone.
                    MemoryReservation memory;
                    const auto raster = LoadPictureAsBitmap(path, &memory);
                    // The condition covers the whole comparison, so a load adds 1 only if both the
                    // width and the share it kept are right.
                    read += raster->width() == 32 && memory.bytes() == share ? 1 : 0;
                } catch (const Error&) {
                    // counted as not read
                }
            });
        }
    }
    EXPECT_EQ(read, 4);
    EXPECT_LE(decodeMemoryPeak(), room.decodeMemoryBytes);
    EXPECT_EQ(decodeMemoryInUse(), 0);
}

TEST(Loader, BilevelAndPaletteOnlyFormats) {
    // Black and white formats: the red half is dark, the green and blue quarters light or dark
    // by their grey level; sizes and the two colours are what matter.
    for (const char* file : {"formats/fixture.pbm", "formats/fixture.fax"}) {
        const auto raster = LoadPictureAsBitmap(dataPath(file).string());
        EXPECT_EQ(raster->width(), 32) << file;
        EXPECT_EQ(raster->height(), 20) << file;
        // Collects the distinct colours over the whole raster, as packed numbers that a set can
        // order.
        std::set<std::uint32_t> colours;
        for (std::int32_t y = 0; y < 20; ++y) {
            for (std::int32_t x = 0; x < 32; ++x) {
                colours.insert(Colour::fromRgb(raster->pixel(x, y)).value());
            }
        }
        EXPECT_LE(colours.size(), 2u) << file;
    }
    // Dr. Halo files keep their palette in a separate file; without it the levels are grey.
    const auto cut = LoadPictureAsBitmap(dataPath("formats/fixture.cut").string());
    EXPECT_EQ(cut->width(), 32);
    EXPECT_EQ(cut->height(), 20);
    // One point in the red half and one in the blue quarter: without the palette only the
    // difference between their levels can be expected.
    EXPECT_NE(cut->pixel(2, 2), cut->pixel(30, 2));
    // A red rectangle over the whole placeable metafile.
    const auto wmf = LoadPictureAsBitmap(dataPath("formats/fixture.wmf").string());
    EXPECT_EQ(wmf->width(), 32);
    EXPECT_EQ(wmf->height(), 20);
    EXPECT_EQ(wmf->pixel(16, 10), (Rgb{255, 0, 0}));
}

TEST(Loader, PhotoCdIsReadAtItsBaseResolution) {
    std::string bytes;
    {
        // The fixture is stored gzipped, so it is unpacked to a file with the plain extension, by
        // which the reader is chosen.
        gzFile in = gzopen(dataPath("formats/fixture.pcd.gz").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        char buffer[1 << 16];
        int n;
        // gzread gives 0 at the end of the data and a negative number on an error; either one ends
        // the loop.
        while ((n = gzread(in, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        gzclose(in);
    }
    const testing_support::TempFolder folder;
    const std::string file = folder.file("photo.pcd");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(file, std::ios::binary) << bytes;
    const auto raster = LoadPictureAsBitmap(file);
    EXPECT_EQ(raster->width(), 768);
    EXPECT_EQ(raster->height(), 512);
}

TEST(Loader, TransparentFilesGiveFlaggedRastersThatAreWhiteWhereTransparent) {
    for (const char* file : {"formats/alpha.png", "formats/trns.png", "formats/transparent.gif"}) {
        const auto raster = LoadPictureAsBitmap(dataPath(file).string());
        EXPECT_TRUE(raster->transparent()) << file;
        EXPECT_EQ(raster->pixel(2, 2), kRed) << file;
    }
    const auto alpha = LoadPictureAsBitmap(dataPath("formats/alpha.png").string());
    EXPECT_EQ(alpha->pixel(0, 19), (Rgb{255, 255, 255}));
    // Red is 255 in both the colour and the white behind it and so stays full, while green and
    // blue keep only the part that comes from the white, 127.
    EXPECT_EQ(alpha->pixel(1, 19), (Rgb{255, 127, 127}));  // half red over white
    const auto gif = LoadPictureAsBitmap(dataPath("formats/transparent.gif").string());
    EXPECT_EQ(gif->pixel(30, 2), (Rgb{255, 255, 255}));  // the blue was the transparent colour
}

TEST(Loader, FourthBytesThatAreNotAlphaAndShortChannelsReadAsTheFileMeansThem) {
    // The pattern's red (200, 30, 40) in 5 and 6-bit channels, scaled back to the full range.
    const Rgb red555{197, 33, 41}, red565{197, 28, 41};
    // The scaled values come from rounding both ways: red 200 is 24 of 31, which scales back to
    // 197. Green 30 is 4 of 31 and gives 33 in five bits, but 7 of 63 and gives 28 in six, so the
    // two layouts differ in that channel.
    const struct {
        const char* file;
        Rgb topLeft;
        Rgb red;
        Rgb green;
    } cases[] = {
        {"formats/fixture-555.bmp", {255, 255, 255}, red555, {33, 181, 58}},
        {"formats/fixture-565.bmp", {255, 255, 255}, red565, {33, 178, 58}},
        {"formats/fixture-32.bmp", kRed, kRed, kGreen},
        {"formats/fixture-32.tga", kRed, kRed, kGreen},
        {"formats/fixture-opaque-alpha.png", kRed, kRed, kGreen},
    };
    for (const auto& c : cases) {
        const auto picture = LoadGraphicFromFile(dataPath(c.file).string());
        // Asked of the picture before it is converted, since the flag must already be right there.
        EXPECT_FALSE(picture->transparent()) << c.file;
        const auto raster = GraphicToBitmap(picture.get());
        EXPECT_EQ(raster->width(), 32) << c.file;
        EXPECT_EQ(raster->pixel(0, 0), c.topLeft) << c.file;
        EXPECT_EQ(raster->pixel(3, 5), c.red) << c.file;
        EXPECT_EQ(raster->pixel(30, 15), c.green) << c.file;
        // Opaque pictures keep their bottom-left colour when tiled.
        EXPECT_EQ(raster->pixel(0, 19), c.red) << c.file;
    }
}

TEST(Loader, ArithmeticCodedJpegOfAFlatPictureIsNotTakenForATinyHostileFile) {
    // 2000 x 1500 of one grey: arithmetic coding needs a few hundred bytes for it.
    testing_support::FlatJpeg flat;
    flat.width = 2000;
    flat.height = 1500;
    flat.arithmetic = true;
    std::string bytes = testing_support::encodeFlatJpeg(flat);
    ASSERT_LT(bytes.size(), 2000u);
    const testing_support::TempFolder folder;
    std::ofstream(folder.file("flat.jpg"), std::ios::binary) << bytes;
    const auto raster = LoadPictureAsBitmap(folder.file("flat.jpg"));
    EXPECT_EQ(raster->width(), 2000);
    EXPECT_EQ(raster->height(), 1500);
    // The very last pixel, so the decoder must have got through the whole frame.
    EXPECT_EQ(raster->pixel(1999, 1499), (Rgb{128, 128, 128}));

    // The same bytes claiming Huffman coding are far too short for their frame: refused.
    const std::size_t sof = bytes.find("\xFF\xC9");
    // Fatal because npos + 1 wraps to 0, and the next line would then overwrite the file's first
    // byte.
    ASSERT_NE(sof, std::string::npos);
    // Turns the frame marker SOF9, sequential with arithmetic coding, into SOF0, baseline with
    // Huffman coding. The size and the data stay the same, so only the declared coding decides
    // between reading and refusing.
    bytes[sof + 1] = '\xC0';
    std::ofstream(folder.file("huffman.jpg"), std::ios::binary) << bytes;
    EXPECT_EQ(errorOf(folder.file("huffman.jpg")),
              "Cannot load image. Invalid or unexpected JPEG image format.");
}

TEST(Loader, ReaderIsChosenByExtensionAlone) {
    const testing_support::TempFolder folder;
    const std::filesystem::path& dir = folder.path();
    // The capitals show that the extension is matched without regard to case.
    std::filesystem::copy_file(dataPath("formats/fixture.gif"), dir / "back.GIF");
    std::filesystem::copy_file(dataPath("formats/fixture.png"), dir / "back.png");
    std::filesystem::copy_file(dataPath("formats/fixture.png"), dir / "back.xyz");
    std::filesystem::copy_file(dataPath("formats/fixture.png"), dir / "png.tga");
    EXPECT_EQ(LoadGraphicFromFile((dir / "back.GIF").string())->width(), 32);
    EXPECT_EQ(LoadGraphicFromFile((dir / "back.png").string())->width(), 32);
    EXPECT_EQ(errorOf((dir / "back.xyz").string()), "Unknown picture file extension (.xyz)");
    EXPECT_EQ(errorOf((dir / "png.tga").string()),
              "Cannot load image. Invalid or unexpected TGA image format.");
    EXPECT_EQ(
        errorOf((dir / "missing.png").string()),
        "Cannot open file \"" + (dir / "missing.png").string() + "\". No such file or directory");
    // This file does not exist either, yet the message is about the extension: that is checked
    // before the file is opened.
    EXPECT_EQ(errorOf((dir / "noextension").string()), "Unknown picture file extension (.)");
}

TEST(Loader, JpegScalesRoundUpAndDropTheDecodedRaster) {
    auto picture = LoadGraphicFromFile(dataPath("formats/big_1001x751.jpg").string());
    // The scale and the decoded raster belong to the JPEG class only. The pointer is borrowed; the
    // picture above keeps ownership.
    auto* jpeg = dynamic_cast<JpegPicture*>(picture.get());
    ASSERT_NE(jpeg, nullptr);
    // 1001 / 8 is 125.1 and becomes 126, 751 / 8 is 93.9 and becomes 94. Full size comes last,
    // after the smallest, so a reduced raster left over from the step before would be noticed.
    const struct {
        int scale;
        std::int32_t w, h;
    } cases[] = {{2, 501, 376}, {4, 251, 188}, {8, 126, 94}, {1, 1001, 751}};
    for (const auto& c : cases) {
        jpeg->setScale(c.scale);
        EXPECT_EQ(jpeg->width(), c.w);
        EXPECT_EQ(jpeg->height(), c.h);
        const Raster& decoded = jpeg->decoded();
        EXPECT_EQ(decoded.width(), c.w);
        EXPECT_EQ(decoded.height(), c.h);
        EXPECT_NEAR(decoded.pixel(c.w / 2, c.h / 2).b, 150, 3);
    }
    EXPECT_THROW(jpeg->setScale(3), Error);
}

TEST(Loader, DamagedJpegFailsWithTheDecodersMessageNumber) {
    std::ifstream in(dataPath("formats/fixture.jpg"), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // No start-of-image marker: refused at load.
    std::vector<std::uint8_t> noMarker(bytes.begin() + 2, bytes.end());
    try {
        JpegPicture picture(noMarker);
        FAIL();
    } catch (const Error& e) {
        // Searching backwards from position 0 tests for a prefix: the number after it is left
        // open.
        EXPECT_EQ(std::string(e.what()).rfind("JPEG error #", 0), 0u) << e.what();
    }
    // A header that claims 16000 x 16000 pixels in a file of a few dozen bytes.
    std::vector<std::uint8_t> bomb{0xFF, 0xD8, 0xFF, 0xC0, 0,    11,   8,    0x3E, 0x80,
                                   0x3E, 0x80, 1,    1,    0x11, 0,    0xFF, 0xDA, 0,
                                   8,    1,    1,    0,    0,    0x3F, 0,    0xFF, 0xD9};
    // 0x3E80 is 16000, so 27 bytes claim 256 million pixels. The constructor itself must refuse
    // them, as nothing here asks for decoded pixels.
    try {
        JpegPicture picture(bomb);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Cannot load image. Invalid or unexpected JPEG image format.");
    }
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

// A FIFO or a folder named like a picture is refused at once, never opened and waited on.
TEST(Loader, SpecialFilesNamedLikePicturesAreRefusedWithoutWaiting) {
    const testing_support::TempFolder folder;
    const std::string fifo = (folder.path() / "pipe.jpg").string();
    // Opening a FIFO for reading waits until something opens it for writing. Nothing does here, so
    // a loader that opened it plainly would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dir = (folder.path() / "folder.png").string();
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    const struct {
        std::string name;
        const char* reason;
    } cases[] = {{fifo, "It is not a regular file."}, {dir, "Is a directory"}};
    for (const auto& c : cases) {
        try {
            LoadPictureAsBitmap(c.name);
            // Records the failure without leaving the test, so the other name is still tried.
            ADD_FAILURE() << c.name << " was read";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.name + "\". " + c.reason);
        }
    }
    EXPECT_FALSE(photographDateTaken(fifo).has_value());
}

TEST(Loader, PictureDataEndsWhereTheFormatSaysThePictureEnds) {
    const testing_support::TempFolder folder;
    const std::string jpeg = testing_support::readFile(dataPath("formats/big_1001x751.jpg"));
    const std::string png = testing_support::readFile(dataPath("formats/fixture.png"));
    // A thumbnail in an APP1 segment has an end marker of its own, which is not the file's.
    const std::string thumb = "\xFF\xD8\xFF\xD9";
    // The segment's length counts its own two bytes, so 2 + 4 gives 6, written high byte first.
    // The zero byte is built separately because a string literal turned into a string would end at
    // it.
    const std::string withThumbnail = jpeg.substr(0, 2) + "\xFF\xE1" + std::string(1, '\0') +
                                      char(2 + thumb.size()) + thumb + jpeg.substr(2);
    const struct {
        const char* what;
        std::string bytes;
        std::uint64_t zeros;  // a hole of zeros after the bytes, taking no disk
        // Bytes expected back. With no end marker nothing is cut: two bytes are removed and three
        // added, which makes the size plus 1. Data that is neither JPEG nor PNG keeps its 10 bytes
        // and the 4096 zeros too.
        std::size_t kept;
    } cases[] = {
        {"JPEG padded with a gigabyte of zeros", jpeg, 1'000'000'000, jpeg.size()},
        {"JPEG with a preview appended", jpeg + jpeg, 0, jpeg.size()},
        {"JPEG with a thumbnail", withThumbnail + "trailer", 0, withThumbnail.size()},
        {"JPEG without an end", jpeg.substr(0, jpeg.size() - 2) + "xyz", 0, jpeg.size() + 1},
        {"PNG with bytes after IEND", png + "trailing", 0, png.size()},
        {"neither", "GIF89a....", 4096, 10 + 4096},
    };
    for (const auto& c : cases) {
        const std::string file = folder.file("picture.jpg");
        testing_support::writeFile(file, c.bytes);
        // truncate also lengthens a file, filling it with zeros; for the cases without zeros it
        // leaves the size as written.
        ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(c.bytes.size() + c.zeros)), 0);
        EXPECT_EQ(readPictureData(file).size(), c.kept) << c.what;
    }
    // The padded photograph reads as the photograph alone does.
    const std::string padded = folder.file("padded.jpg");
    testing_support::writeFile(padded, jpeg);
    ASSERT_EQ(::truncate(padded.c_str(), static_cast<off_t>(jpeg.size() + 1'000'000'000)), 0);
    const auto alone = readPhotograph(dataPath("formats/big_1001x751.jpg").string(), {});
    const auto read = readPhotograph(padded, {});
    // Fatal, since the pixel compared next is the middle of the full 1001 x 751 picture.
    ASSERT_EQ(read->width(), alone->width());
    EXPECT_EQ(read->pixel(500, 375), alone->pixel(500, 375));
}

}  // namespace
}  // namespace quorlen
