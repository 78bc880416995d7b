/*
 * Checks that pictures are saved correctly, both as files on disk and as the exact bytes of each
 * format. The SaveTest cases go through SaveGraphicToFile and its relatives in a temporary folder,
 * looking at names, overwriting, failures and reading back. The Writers cases call one format's
 * writer with a sink in memory and take the result apart, either by hand at fixed offsets or with
 * libjpeg, libpng, zlib and giflib, so a mistake shared by our own writer and reader still shows.
 * Most pictures come from page(), whose border colour is known. Tests that need other limits set
 * them through a ScopedLimits object that must stay alive while the picture is saved.
 */
#include "picturefiles/save2file.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "picturefiles/rgbapicture.h"

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "../raster/raster_fixtures.h"
#include "picturefiles/loader.h"
#include "picturefiles/writers/writers.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Turns the text the shared helper returns into unsigned bytes, so that values such as 0xFF
// compare as 255 and not as a negative char. The call needs its qualifier because the plain name
// would find this function first.
std::vector<std::uint8_t> readFile(const fs::path& path) {
    const std::string bytes = testing_support::readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Reads four bytes, most significant first, as PNG and JPEG 2000 store numbers; le32 below is its
// mirror for BMP and EMF. Bytes are widened before the shift, since a byte of 0x80 or more moved
// up 24 places would not fit a signed int. Neither function checks the range: at + 3 must lie
// inside the vector.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) |
           (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// Runs a writer against a fresh sink and hands back what it collected. The move is spelled out
// because a member of a local object is not moved by itself on return. An exception from the
// writer passes straight through to the test.
FileBytes inMemory(const std::function<void(ByteSink&)>& write) {
    MemorySink sink;
    write(sink);
    return std::move(sink.bytes);
}
// Takes the writer as a template argument, which suits those called with just a picture and a
// sink. The JPEG and PNG writers can also take a resolution and the EMF writer needs the screen,
// so their tests pass a lambda to inMemory instead.
template <void (*write)(const Raster&, ByteSink&)>
FileBytes written(const Raster& picture) {
    return inMemory([&](ByteSink& sink) { write(picture, sink); });
}

// Reads a JPEG file's header into `d`, which the caller destroys.
void readJpegHeader(const FileBytes& jpeg, jpeg_decompress_struct& d, jpeg_error_mgr& errors) {
    // Both arguments must outlive `d`: it keeps a pointer to `errors`, and the memory source reads
    // from `jpeg` without copying it. The ASSERT below leaves this helper alone, not the test that
    // called it, so callers must look at HasFatalFailure() before they use the header.
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), jpeg.size());
    ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
}

// GoogleTest builds a new fixture object for each test, so the files and the entry count of one
// test are not seen by another. Tests compare entries() with the number of files they expect,
// which also exposes leftovers under unknown names.
class SaveTest : public testing::Test {
protected:
    std::string path(const std::string& name) const { return m_temp.file(name); }
    std::size_t entries() const { return m_temp.entries(); }

    testing_support::TempFolder m_temp;
    const fs::path& m_folder = m_temp.path();
};

// A picture with smooth areas and edges, like a page of photographs.
std::unique_ptr<Raster> page(std::int32_t w, std::int32_t h) {
    // The outer 10 pixels keep this background; inside, red grows with x and green with y while
    // blue stays 90. In a 64 x 48 page the pixel (32, 24) is 32 * 255 / 64 = 127 red and 24 * 255
    // / 48 = 127 green. With a side of 20 or less the loops do nothing and the page is one flat
    // colour. Several tests rely on the corners having exactly this colour.
    auto r = CreateBitmap24(w, h, Colour::fromRgb(212, 208, 200));
    for (std::int32_t y = 10; y < h - 10; ++y) {
        for (std::int32_t x = 10; x < w - 10; ++x) {
            r->setPixel(x, y,
                        {static_cast<std::uint8_t>(x * 255 / w),
                         static_cast<std::uint8_t>(y * 255 / h), 90});
        }
    }
    return r;
}

TEST_F(SaveTest, ExtensionPicksTheWriterAfterLowerCasing) {
    auto picture = page(40, 30);
    const struct {
        const char* name;
        bool written;
        std::vector<std::uint8_t> magic;
    } cases[] = {
        {"page.JPG", true, {0xFF, 0xD8}},
        {"page.jpeg", true, {0xFF, 0xD8}},
        {"page.jfif", true, {0xFF, 0xD8}},
        {"page.png", true, {0x89, 'P', 'N', 'G'}},
        {"page.Gif", true, {'G', 'I', 'F', '8'}},
        {"page.bmp", true, {'B', 'M'}},
        {"page.tga", true, {0, 0, 10}},
        {"page.jp2", true, {0, 0, 0, 12, 'j', 'P'}},
        {"page.emf", true, {1, 0, 0, 0}},
        {"page.tiff", false, {}},
        {"page", false, {}},
    };
    for (const auto& c : cases) {
        const SavedFile saved = SaveGraphicToFile(path(c.name), *picture, true);
        // The name comes back even for an extension without a writer; `written` is what tells the
        // two outcomes apart, and then no file may appear.
        EXPECT_EQ(saved.name, path(c.name));
        EXPECT_EQ(saved.written, c.written) << c.name;
        EXPECT_EQ(fs::exists(path(c.name)), c.written) << c.name;
        if (c.written) {
            const auto bytes = readFile(path(c.name));
            // Stops the test before std::equal could read past the end of a file shorter than its
            // expected opening bytes.
            ASSERT_GE(bytes.size(), c.magic.size());
            EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin())) << c.name;
        }
    }
}

// A picture with alpha keeps it in a PNG; any other format has it over white.
TEST_F(SaveTest, APictureWithAlphaKeepsItInPng) {
    RgbaPicture picture(4, 2);
    for (std::int32_t x = 0; x < 4; ++x) {
        for (std::int32_t y = 0; y < 2; ++y) {
            // Pixels are four bytes in the order blue, green, red, alpha. The two left columns are
            // opaque and the two right ones fully transparent, though all share one colour.
            std::uint8_t* p = picture.row(y) + 4 * x;
            p[0] = 200;  // blue
            p[1] = 40;
            p[2] = 10;
            p[3] = x < 2 ? 255 : 0;
        }
    }
    picture.setTransparent(true);
    savePictureKeepingAlpha(path("kept.png"), picture);
    const auto back = LoadGraphicFromFile(path("kept.png"));
    // The cast succeeds only if the loader gave back a picture of the class with alpha, so a PNG
    // flattened on the way fails here before its pixels are looked at.
    const auto* rgba = dynamic_cast<const RgbaPicture*>(back.get());
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->row(0)[3], 255);
    EXPECT_EQ(rgba->row(1)[4 * 3 + 3], 0);
    EXPECT_EQ(rgba->row(1)[0], 200);

    savePictureKeepingAlpha(path("flat.bmp"), picture);
    const auto flat = LoadPictureAsBitmap(path("flat.bmp"));
    // The opaque pixel keeps its colour, now listed red first: stored 200, 40, 10 becomes 10, 40,
    // 200. Pixel (3, 1) had alpha 0, so nothing of its colour remains over the white.
    EXPECT_EQ(flat->pixel(0, 0), (Rgb{10, 40, 200}));
    EXPECT_EQ(flat->pixel(3, 1), (Rgb{255, 255, 255}));
}

TEST_F(SaveTest, UniqueNamesNumberBeforeTheExtension) {
    std::ofstream(path("page.jpg")) << "x";
    std::ofstream(path("page[1].jpg")) << "x";
    std::ofstream(path("notes")) << "x";
    // A free name is returned unchanged. Otherwise the number goes up until a name is free:
    // page.jpg and page[1].jpg exist, so the answer is page[2].jpg. Without an extension the
    // number goes at the end.
    EXPECT_EQ(UniqueFileName(path("page.jpg")), path("page[2].jpg"));
    EXPECT_EQ(UniqueFileName(path("other.jpg")), path("other.jpg"));
    EXPECT_EQ(UniqueFileName(path("notes")), path("notes[1]"));

    auto picture = page(20, 20);
    // With false the picture goes under the next free name; with true it takes the name given. The
    // old page.jpg held a single byte, so a larger size proves that its content changed.
    EXPECT_EQ(SaveGraphicToFile(path("page.jpg"), *picture, false).name, path("page[2].jpg"));
    EXPECT_EQ(SaveGraphicToFile(path("page.jpg"), *picture, true).name, path("page.jpg"));
    EXPECT_GT(readFile(path("page.jpg")).size(), 1u);  // replaced
}

TEST_F(SaveTest, FailedWriteLeavesTheOriginalAndNoTemporaryFile) {
    std::ofstream(path("photo.jpg")) << "original";
    // A raster without any pixels makes the JPEG writer fail after the save has begun, while a
    // file of the same name already exists.
    const Raster empty;
    try {
        SaveGraphicToFile(path("photo.jpg"), empty, true);
        FAIL() << "an empty picture was written";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "JPEG error #32");  // libjpeg's code for an empty image
    }
    const auto bytes = readFile(path("photo.jpg"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "original");
    // The one entry is photo.jpg itself, so the failed save left nothing beside it.
    EXPECT_EQ(entries(), 1u);

    try {
        SaveGraphicToFile(path("missing/photo.png"), *page(8, 8), true);
        FAIL();
    } catch (const Error& e) {
        // rfind with position 0 can match only at the start, so this tests for a prefix. The
        // message must name the path the caller asked for; whatever follows it is left open.
        EXPECT_EQ(
            std::string(e.what()).rfind("Cannot create file \"" + path("missing/photo.png"), 0), 0u)
            << e.what();
    }
}

// A file that fails part-way, as a full disk does.
class FailingSink final : public ByteSink {
public:
    // `m_room` is the number of bytes still accepted. A write that fits exactly succeeds, and one
    // that is too large throws without using up any room, so a sink with room 0 fails at the first
    // write that carries data.
    explicit FailingSink(std::size_t room) : m_room(room) {}
    void write(const std::uint8_t*, std::size_t size) override {
        if (size > m_room) {
            throw Error("No space left on device");
        }
        m_room -= size;
    }

private:
    std::size_t m_room;
};

TEST(Writers, AFailingFileStopsEveryWriterWithItsError) {
    const auto picture = page(300, 200);
    const ScreenMetrics screen;
    using Write = std::function<void(ByteSink&)>;
    const std::pair<const char*, Write> writers[] = {
        {"bmp", [&](ByteSink& s) { writeBmp(*picture, s); }},
        {"jp2", [&](ByteSink& s) { writeJp2(*picture, s); }},
        {"tga", [&](ByteSink& s) { writeTga(*picture, s); }},
        {"jpg", [&](ByteSink& s) { writeJpeg(*picture, s); }},
        {"png", [&](ByteSink& s) { writePng(*picture, s); }},
        {"gif", [&](ByteSink& s) { writeGif(*picture, s); }},
        {"emf", [&](ByteSink& s) { writeEmf(*picture, screen, s); }},
    };
    for (const auto& [name, write] : writers) {
        // Room 0 fails at the very start; room 100 can let a first small piece, such as a header,
        // through and fail later. In both cases the sink's own message must arrive unchanged, not
        // replaced by one from the writer.
        for (const std::size_t room : {std::size_t{0}, std::size_t{100}}) {
            FailingSink sink(room);
            try {
                write(sink);
                // ADD_FAILURE notes the failure and carries on, so one bad writer does not hide
                // the results of those after it; FAIL would leave the test.
                ADD_FAILURE() << name << " ignored the failed write";
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "No space left on device") << name;
            }
        }
    }
}

TEST_F(SaveTest, APageTooLargeForAFormatIsRefusedBeforeAnythingIsWritten) {
    Limits small;
    // One pixel fewer than the page has: 40 * 30 is 1200 and the limit 1199, so this also fixes
    // the boundary.
    small.jpeg2000MaxWritePixels = 40 * 30 - 1;
    const ScopedLimits scoped(small);
    const auto picture = page(40, 30);
    try {
        SaveGraphicToFile(path("page.jp2"), *picture, true);
        FAIL() << "written";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "A picture of 40 x 30 pixels is too large to save as JPEG 2000 (at most "
                     "1199 pixels)");
    }
    // No file at all, temporary ones included. The PNG saved next, with the same limits still in
    // force, shows that this limit concerns JPEG 2000 alone.
    EXPECT_EQ(entries(), 0u);
    EXPECT_TRUE(SaveGraphicToFile(path("page.png"), *picture, true).written);
}

TEST(Writers, TargaBytesFollowTheRowPackets) {
    auto threeDifferent = greyRaster({{1, 2, 3}});
    FileBytes tga = written<writeTga>(*threeDifferent);
    // An 18-byte header, one packet byte and three pixels of three bytes. The packet byte holds
    // the pixel count less one, so three pixels that differ give 2, with the top bit clear for a
    // raw packet.
    ASSERT_EQ(tga.size(), 18u + 1 + 9);
    EXPECT_EQ(tga[18], 2);
    // Type 10 is run-length coded true colour, 3 x 1 pixels of 24 bits, and 0x20 puts the first
    // row at the top. Bytes 5 to 7 state a colour map of 256 entries of 24 bits, yet the size
    // checked above leaves no room for one, and readers of this file must not expect it.
    EXPECT_EQ(
        (std::vector<int>{tga[2], tga[5], tga[6], tga[7], tga[12], tga[14], tga[16], tga[17]}),
        (std::vector<int>{10, 0, 1, 24, 3, 1, 24, 0x20}));

    auto flat = CreateBitmap24(200, 1, Colour::fromRgb(9, 8, 7));
    tga = written<writeTga>(*flat);
    // A run packet sets the top bit and covers at most 128 pixels, so 200 equal pixels need two:
    // 255 is 128 + 127 for 128 pixels, 199 is 128 + 71 for the other 72. The colour follows as
    // blue, green, red.
    EXPECT_EQ(FileBytes(tga.begin() + 18, tga.end()), (FileBytes{255, 7, 8, 9, 199, 7, 8, 9}));

    // red, red, green, blue, white, white
    auto mixed = CreateBitmap24(6, 1, kNoFill);
    const Rgb row[] = {{255, 0, 0}, {255, 0, 0},     {0, 255, 0},
                       {0, 0, 255}, {255, 255, 255}, {255, 255, 255}};
    for (std::int32_t x = 0; x < 6; ++x) {
        mixed->setPixel(x, 0, row[x]);
    }
    tga = written<writeTga>(*mixed);
    // 129 is a run of two, for the reds and again for the whites. Green and blue differ from their
    // neighbours and share one raw packet, whose byte is 1 for two pixels.
    EXPECT_EQ(FileBytes(tga.begin() + 18, tga.end()),
              (FileBytes{129, 0, 0, 255, 1, 0, 255, 0, 255, 0, 0, 129, 255, 255, 255}));

    // Rows never share a packet.
    auto twoRows = CreateBitmap24(2, 2, Colour::fromRgb(1, 1, 1));
    tga = written<writeTga>(*twoRows);
    // Four equal pixels could fit one packet with the byte 131; two packets of 129 show that the
    // run ends with the row.
    EXPECT_EQ(FileBytes(tga.begin() + 18, tga.end()), (FileBytes{129, 1, 1, 1, 129, 1, 1, 1}));
}

TEST(Writers, BmpIsBottomUpWithPaddedRows) {
    auto picture = noiseRaster(5, 3, 1);
    const FileBytes bmp = written<writeBmp>(*picture);
    // Five pixels take 15 bytes and BMP rows are padded to a multiple of four, hence 16. The
    // pixels start at 54, after a 14-byte file header and a 40-byte information header.
    const std::uint32_t stride = 16;
    ASSERT_EQ(bmp.size(), 54u + stride * 3);
    EXPECT_EQ(le32(bmp, 2), bmp.size());
    EXPECT_EQ(le32(bmp, 10), 54u);
    EXPECT_EQ(le32(bmp, 14), 40u);
    EXPECT_EQ(le32(bmp, 18), 5u);
    // A positive height is what tells readers that the rows are stored bottom-up, so it must agree
    // with the row order checked below.
    EXPECT_EQ(le32(bmp, 22), 3u);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(le32(bmp, 30), 0u);
    // The first stored row is the bottom one.
    EXPECT_TRUE(std::equal(bmp.begin() + 54, bmp.begin() + 54 + 15, picture->scanLine(2)));
}

TEST_F(SaveTest, EveryFormatReadsBackThroughOurReaders) {
    auto picture = page(64, 48);
    const struct {
        const char* name;
        // The largest difference allowed in one colour channel. It is 0 for formats that must
        // return the exact pixels, and wider for JPEG and JPEG 2000, which lose detail, and for
        // GIF, which has at most 256 colours.
        int tolerance;
    } cases[] = {{"p.bmp", 0},  {"p.tga", 0},  {"p.png", 0}, {"p.emf", 0},
                 {"p.jpg", 12}, {"p.jp2", 16}, {"p.gif", 24}};
    for (const auto& c : cases) {
        SaveGraphicToFile(path(c.name), *picture, true);
        const auto back = LoadPictureAsBitmap(path(c.name));
        ASSERT_EQ(back->width(), 64) << c.name;
        ASSERT_EQ(back->height(), 48) << c.name;
        // (32, 24) lies in the gradient; the other three points fall in the 10-pixel border of a
        // 64 x 48 page.
        for (auto [x, y] : {std::pair{2, 2}, {32, 24}, {60, 40}, {12, 40}}) {
            const Rgb a = picture->pixel(x, y), b = back->pixel(x, y);
            EXPECT_NEAR(a.r, b.r, c.tolerance) << c.name << " " << x << "," << y;
            EXPECT_NEAR(a.g, b.g, c.tolerance) << c.name << " " << x << "," << y;
            EXPECT_NEAR(a.b, b.b, c.tolerance) << c.name << " " << x << "," << y;
        }
    }
}

TEST_F(SaveTest, PagesLargerThanAMetafileCanvasReadBack) {
    // A drawing's canvas is held small, but a page written as a metafile carries its pixels;
    // with the canvas limit shrunk, a small page stands for a page of many megapixels.
    Limits small;
    // The page of 210 x 120 has 25200 pixels, so it exceeds both the side and the pixel limit and
    // would come back smaller if either were applied to it.
    small.metafileCanvasSide = 100;
    small.metafileCanvasPixels = 5000;
    const ScopedLimits scoped(small);
    SaveGraphicToFile(path("page.emf"), *page(210, 120), true);
    const auto back = LoadPictureAsBitmap(path("page.emf"));
    EXPECT_EQ(back->width(), 210);
    EXPECT_EQ(back->height(), 120);
}

TEST(Writers, JpegIsBaselineQuality90WithTwoByTwoChroma) {
    const FileBytes jpeg = inMemory([&](ByteSink& sink) { writeJpeg(*page(64, 48), sink); });
    jpeg_decompress_struct d;
    jpeg_error_mgr errors;
    readJpegHeader(jpeg, d, errors);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_FALSE(d.progressive_mode);
    EXPECT_EQ(d.restart_interval, 0u);
    EXPECT_TRUE(d.saw_JFIF_marker);
    EXPECT_EQ(d.JFIF_major_version, 1);
    EXPECT_EQ(d.JFIF_minor_version, 1);
    // Unit 0 with 1 by 1 states only that pixels are square, with no resolution; compare the file
    // for print further down.
    EXPECT_EQ(d.density_unit, 0);
    EXPECT_EQ(d.X_density, 1);
    EXPECT_EQ(d.Y_density, 1);
    EXPECT_EQ(d.jpeg_color_space, JCS_YCbCr);
    ASSERT_EQ(d.num_components, 3);
    // Brightness is sampled 2 x 2 against 1 x 1 for the colour components, so one colour sample
    // serves a block of two by two pixels.
    EXPECT_EQ(d.comp_info[0].h_samp_factor, 2);
    EXPECT_EQ(d.comp_info[0].v_samp_factor, 2);
    EXPECT_EQ(d.comp_info[1].h_samp_factor, 1);
    EXPECT_EQ(d.comp_info[2].v_samp_factor, 1);

    // The tables an encoder makes for quality 90 with baseline tables forced.
    jpeg_compress_struct c;
    jpeg_error_mgr cerrors;
    c.err = jpeg_std_error(&cerrors);
    jpeg_create_compress(&c);
    // Must be set before jpeg_set_defaults, which reads it to choose the file's colour space and
    // components.
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    // Table 0 serves brightness and table 1 colour. Comparing all 64 steps of both pins down the
    // quality, which a JPEG file does not record as such.
    for (int t = 0; t < 2; ++t) {
        ASSERT_NE(d.quant_tbl_ptrs[t], nullptr);
        for (int i = 0; i < DCTSIZE2; ++i) {
            EXPECT_EQ(d.quant_tbl_ptrs[t]->quantval[i], c.quant_tbl_ptrs[t]->quantval[i]);
        }
    }
    jpeg_destroy_compress(&c);
    jpeg_destroy_decompress(&d);
}

// `data` is the offset of the chunk's content in the file, not a copy, so it is useful only
// together with the bytes it came from.
struct Chunk {
    std::string type;
    std::uint32_t length;
    std::size_t data;
};

std::vector<Chunk> pngChunks(const FileBytes& png) {
    std::vector<Chunk> chunks;
    // Starts after the 8-byte signature. Besides its content a chunk takes 12 bytes: length, type
    // and checksum, four each. IHDR at 8 with 13 bytes has its content at 16, and the next chunk
    // starts at 33. The checksums are stepped over, not verified.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(png, at);
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8), length, at + 8});
        at += 12 + length;
    }
    return chunks;
}

TEST(Writers, PagesForPrintRecordTheirResolution) {
    const auto picture = page(64, 48);
    const FileBytes jpeg = inMemory([&](ByteSink& sink) { writeJpeg(*picture, sink, 300); });
    jpeg_decompress_struct d;
    jpeg_error_mgr errors;
    readJpegHeader(jpeg, d, errors);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(d.density_unit, 1);  // dots per inch
    EXPECT_EQ(d.X_density, 300);
    EXPECT_EQ(d.Y_density, 300);
    jpeg_destroy_decompress(&d);

    // PNG: a pHYs chunk of pixels per metre, 300 / 0.0254 rounded, before the image data.
    const FileBytes png = inMemory([&](ByteSink& sink) { writePng(*picture, sink, 300); });
    const std::string text(png.begin(), png.end());
    const auto at = text.find("pHYs");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(at, text.find("IDAT"));
    // `at` is where the chunk's type begins, so the two resolutions follow at 4 and 8 and the unit
    // at 12. 300 / 0.0254 is 11811.02.
    EXPECT_EQ(be32(png, at + 4), 11811u);
    EXPECT_EQ(be32(png, at + 8), 11811u);
    EXPECT_EQ(png[at + 12], 1);  // the metre
}

TEST(Writers, PngChunksAndRowFilters) {
    auto picture = noiseRaster(300, 300, 3);  // noise does not compress: several IDAT chunks
    const FileBytes png = inMemory([&](ByteSink& sink) { writePng(*picture, sink); });
    const auto chunks = pngChunks(png);
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(png[chunks[0].data + 8], 8);  // bit depth
    EXPECT_EQ(png[chunks[0].data + 9], 2);  // truecolour
    EXPECT_EQ(chunks.back().type, "IEND");
    std::vector<std::uint8_t> compressed;
    // Everything between IHDR and IEND must be IDAT, and all of these but the last must be full.
    // The pieces are joined first because they hold one zlib stream, cut without regard to its
    // content.
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
        ASSERT_EQ(chunks[i].type, "IDAT");
        if (i + 2 < chunks.size()) {
            EXPECT_EQ(chunks[i].length, 65535u);
        }
        compressed.insert(
            compressed.end(), png.begin() + static_cast<std::ptrdiff_t>(chunks[i].data),
            png.begin() + static_cast<std::ptrdiff_t>(chunks[i].data + chunks[i].length));
    }
    // Unpacked, each row is one filter byte and 300 * 3 bytes of pixels, so row y begins at y *
    // 901. Filters 0, 1 and 2 are None, Sub and Up.
    std::vector<std::uint8_t> rows(300 * (1 + 900));
    uLongf length = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &length, compressed.data(), compressed.size()), Z_OK);
    ASSERT_EQ(length, rows.size());
    for (std::size_t y = 0; y < 300; ++y) {
        EXPECT_LE(rows[y * 901], 2) << "row " << y << " uses Average or Paeth";
    }

    // Decoded by libpng, every pixel is back.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    // Blue first, to match the byte order of scanLine, so that whole rows can be compared
    // directly.
    image.format = PNG_FORMAT_BGR;
    std::vector<std::uint8_t> pixels(300 * 300 * 3);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 900, nullptr));
    for (std::int32_t y = 0; y < 300; ++y) {
        ASSERT_TRUE(std::equal(pixels.begin() + y * 900, pixels.begin() + (y + 1) * 900,
                               picture->scanLine(y)));
    }
}

TEST(Writers, PngCarriesTheTransparentColourOnlyWithTheSwitch) {
    auto picture = page(30, 30);
    auto types = [](const FileBytes& png) {
        std::vector<std::string> out;
        for (const auto& c : pngChunks(png)) {
            out.push_back(c.type);
        }
        return out;
    };
    EXPECT_EQ(types(inMemory([&](ByteSink& sink) { writePng(*picture, sink); })),
              (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    picture->setTransparent(true);
    const FileBytes png = inMemory([&](ByteSink& sink) { writePng(*picture, sink); });
    // tRNS has to stand before the image data for a reader to apply it.
    EXPECT_EQ(types(png), (std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"}));
    const auto trns = pngChunks(png)[1];
    EXPECT_EQ(trns.length, 6u);
    // The chunk holds red, green and blue as 16-bit numbers, high byte first, so an 8-bit red is
    // in the second byte.
    EXPECT_EQ(png[trns.data + 1], 212);  // the bottom-left pixel's red
}

// Feeds giflib from memory. UserData points to a pair of the file and the position reached, which
// moves on with each call. Near the end it copies just what is left and returns that smaller
// count, which giflib takes as a failed read if it wanted more.
int readFromBytes(GifFileType* gif, GifByteType* out, int n) {
    auto* source = static_cast<std::pair<const FileBytes*, std::size_t>*>(gif->UserData);
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(n), source->first->size() - source->second);
    std::copy_n(source->first->begin() + static_cast<std::ptrdiff_t>(source->second), count, out);
    source->second += count;
    return static_cast<int>(count);
}

TEST(Writers, GifTableHoldsTheStaticColoursAroundTheOctreeColours) {
    auto picture = page(120, 90);
    picture->setTransparent(true);
    const FileBytes bytes = written<writeGif>(*picture);
    // The control extension that marks the transparent colour belongs to GIF89a.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    // Must live until DGifCloseFile, since giflib keeps its address and reads through it.
    std::pair<const FileBytes*, std::size_t> source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, readFromBytes, &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_NE(gif->SColorMap, nullptr);
    ASSERT_EQ(gif->SColorMap->ColorCount, 256);
    const GifColorType* c = gif->SColorMap->Colors;
    // The fixed Windows system colours take ten entries at each end of the table, 0 to 9 and 246
    // to 255, which leaves 236 in between for colours drawn from the picture. The entries checked
    // lie at the edges of these two blocks.
    EXPECT_EQ((std::vector<int>{c[0].Red, c[1].Red, c[9].Red, c[9].Green, c[9].Blue}),
              (std::vector<int>{0, 128, 166, 202, 240}));
    EXPECT_EQ((std::vector<int>{c[246].Red, c[246].Green, c[246].Blue, c[255].Red, c[255].Blue}),
              (std::vector<int>{255, 251, 240, 255, 255}));
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &control), GIF_OK);
    const int transparent = control.TransparentColor;
    // giflib reports -1 when the extension names no transparent colour.
    ASSERT_GE(transparent, 0);
    const GifByteType* raster = gif->SavedImages[0].RasterBits;
    // The decoded raster has one byte per pixel, top row first, so the last of 90 rows of 120
    // starts at 89 * 120.
    EXPECT_EQ(raster[89 * 120], transparent);  // the bottom-left pixel's colour
    // The background colour has an exact entry.
    const GifColorType& background = c[raster[0]];
    EXPECT_EQ((std::vector<int>{background.Red, background.Green, background.Blue}),
              (std::vector<int>{212, 208, 200}));
    DGifCloseFile(gif, &error);
}

TEST(Writers, GifWithoutRoomForItsColourTableWritesTheSameFile) {
    auto picture = page(120, 90);
    picture->setTransparent(true);
    // Written under the normal limits, before the tight ones below take effect. The colour table
    // may change the speed of the writer, not a single byte of its output.
    const FileBytes cached = written<writeGif>(*picture);
    Limits tight;
    tight.gifColourCacheBytes = 0;
    const ScopedLimits scoped(tight);
    EXPECT_EQ(written<writeGif>(*picture), cached);
}

TEST(Writers, Jp2BoxesAndTheCompressionRatio) {
    EXPECT_NEAR(jp2CompressionRatio(1000, 700), 6.2345f, 1e-4);
    // Sizes where rounding the sample count and partial sums to single precision would move the
    // ratio by one unit in the last place.
    EXPECT_EQ(jp2CompressionRatio(1, 261), 0x1.a1e9d8p-1f);
    EXPECT_EQ(jp2CompressionRatio(1, 352), 0x1.0d89c4p+0f);
    EXPECT_EQ(jp2CompressionRatio(1, 521), 0x1.711834p+0f);
    const FileBytes jp2 = written<writeJp2>(*page(80, 60));
    std::vector<std::string> boxes;
    std::size_t at = 0;
    // A box's size includes its own 8 bytes of size and type, so adding it leads to the next box.
    // Ending exactly at the file's size, checked after the loop, shows that no box claims too much
    // or too little.
    while (at + 8 <= jp2.size()) {
        const std::uint32_t size = be32(jp2, at);
        const std::string type(jp2.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               jp2.begin() + static_cast<std::ptrdiff_t>(at + 8));
        boxes.push_back(type);
        if (type == "ftyp") {
            // Eight bytes of header, then four each for the brand, its minor version and a single
            // compatible brand.
            EXPECT_EQ(size, 20u);
            EXPECT_EQ(std::string(jp2.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                  jp2.begin() + static_cast<std::ptrdiff_t>(at + 12)),
                      "jp2 ");
            EXPECT_EQ(be32(jp2, at + 12), 0u);
            EXPECT_EQ(std::string(jp2.begin() + static_cast<std::ptrdiff_t>(at + 16),
                                  jp2.begin() + static_cast<std::ptrdiff_t>(at + 20)),
                      "jp2 ");
        }
        if (type == "jp2h") {
            // jp2h is a container: its content is again a series of boxes, listed here with two
            // spaces in front to set them apart from the outer ones.
            std::size_t inner = at + 8;
            while (inner < at + size) {
                const std::uint32_t innerSize = be32(jp2, inner);
                boxes.push_back("  " +
                                std::string(jp2.begin() + static_cast<std::ptrdiff_t>(inner + 4),
                                            jp2.begin() + static_cast<std::ptrdiff_t>(inner + 8)));
                if (boxes.back() == "  colr") {
                    // Method 1 means that the colour space is given by number, and number 16 is
                    // sRGB. The number starts at 11, after the method and two more single bytes.
                    EXPECT_EQ(jp2[inner + 8], 1);
                    EXPECT_EQ(be32(jp2, inner + 11), 16u);
                }
                if (boxes.back() == "  cdef") {
                    // Eight bytes of header, a two-byte count and three entries of six bytes. The
                    // last entry starts at 22, and its final two bytes, ending at 27, name the
                    // colour the component stands for.
                    EXPECT_EQ(innerSize, 28u);
                    EXPECT_EQ(jp2[inner + 9], 3);
                    EXPECT_EQ(jp2[inner + 27], 3);  // component 2 is blue
                }
                inner += innerSize;
            }
        }
        at += size;
    }
    EXPECT_EQ(at, jp2.size());
    EXPECT_EQ(boxes, (std::vector<std::string>{"jP  ", "ftyp", "jp2h", "  ihdr", "  colr", "  cdef",
                                               "jp2c"}));
}

TEST(Writers, EmfRecordsAndTheFrame) {
    auto picture = page(96, 48);
    const ScreenMetrics screen{1920, 1080, 508.0, 286.0};
    FileBytes emf = inMemory([&](ByteSink& sink) { writeEmf(*picture, screen, sink); });
    auto records = [](const FileBytes& bytes) {
        std::vector<std::uint32_t> types;
        // A record starts with its type and its size, and the size covers the whole record, so it
        // leads straight to the next one.
        for (std::size_t at = 0; at + 8 <= bytes.size(); at += le32(bytes, at + 4)) {
            types.push_back(le32(bytes, at));
        }
        return types;
    };
    // Header, a stretched bitmap and the end record. With a transparent colour, tested below, the
    // bitmap record becomes 116, the transparent blit.
    EXPECT_EQ(records(emf), (std::vector<std::uint32_t>{1, 81, 14}));
    EXPECT_EQ(le32(emf, 40), 0x464D4520u);
    EXPECT_EQ(le32(emf, 48), emf.size());
    // The frame's right and bottom edges: 96 * 508 / 1920 is 25.4 mm and 48 * 286 / 1080 is 12.711
    // mm, which is stored as 1271. The screen's width and height give slightly different pixel
    // sizes, so swapping them would show.
    EXPECT_EQ(le32(emf, 32), 2540u);  // 96 pixels at 508 / 1920 mm each, in 0.01 mm
    EXPECT_EQ(le32(emf, 36), 1271u);  // 48 pixels at 286 / 1080 mm each
    picture->setTransparent(true);
    emf = inMemory([&](ByteSink& sink) { writeEmf(*picture, screen, sink); });
    EXPECT_EQ(records(emf), (std::vector<std::uint32_t>{1, 116, 14}));
}

}  // namespace
}  // namespace quorlen
