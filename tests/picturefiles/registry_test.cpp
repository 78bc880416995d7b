#include "picturefiles/registry.h"

#include <gtest/gtest.h>

#include <set>

namespace quorlen {
namespace {

TEST(Registry, KeepsItsFiftyOneEntriesFirstAndThePhotographFormatsAfter) {
    const auto entries = pictureFormats().entries();
    ASSERT_EQ(entries.size(), 51u + 30u);
    std::set<std::string> extensions;
    int jpeg = 0;
    for (std::size_t i = 0; i < 51; ++i) {
        extensions.insert(entries[i].extension);
        jpeg += entries[i].codec->name == "JPEG";
    }
    EXPECT_EQ(extensions.size(), 43u);
    EXPECT_EQ(jpeg, 6);
    EXPECT_EQ(entries.front().extension, "wmf");
    EXPECT_EQ(entries[15].description, "Device independant Windows bitmaps");
    EXPECT_EQ(entries[50].description, "GIF Image");
    std::set<std::string> photographs;
    for (std::size_t i = 51; i < entries.size(); ++i) {
        EXPECT_NE(entries[i].codec->readPhoto, nullptr) << entries[i].extension;
        EXPECT_TRUE(photographs.insert(entries[i].extension).second) << entries[i].extension;
        EXPECT_EQ(extensions.count(entries[i].extension), 0u) << entries[i].extension;
    }
    for (const char* ext : {"heic", "heif", "hif", "avif", "webp", "jxl", "dng", "cr2", "cr3",
                            "nef", "arw", "orf", "rw2", "raf", "mos"}) {
        EXPECT_EQ(photographs.count(ext), 1u) << ext;
    }
}

TEST(Registry, NewestEntryWinsWhateverTheCase) {
    const auto& formats = pictureFormats();
    EXPECT_EQ(formats.FindPictureReader("GIF")->description, "GIF Image");
    EXPECT_EQ(formats.FindPictureReader("png")->description, "Portable Network Graphics");
    EXPECT_EQ(formats.FindPictureReader("Jpg")->description, "JPG images");
    EXPECT_EQ(formats.FindPictureReader("bmp")->description, "Windows bitmaps");
    EXPECT_EQ(formats.FindPictureReader("xyz"), nullptr);
    EXPECT_EQ(formats.FindPictureReader(""), nullptr);

    PictureFormats own;
    own.AddPictureFormat("ABC", "First", pictureCodecs()[0]);
    own.AddPictureFormat("abc", "Second", pictureCodecs()[1]);
    EXPECT_EQ(own.FindPictureReader("aBc")->description, "Second");
    EXPECT_EQ(own.entries()[0].extension, "abc");
}

TEST(Registry, PhotographFilterTextHoldsTheJpegEntriesAfterTheNewOnes) {
    const std::string text = pictureFormats().FormatFilterText(ReaderKind::Photographs);
    EXPECT_EQ(text.rfind("All (*.mos;*.dcr;*.kdc;", 0), 0u);
    EXPECT_NE(text.find(";*.avif;*.hif;*.heif;*.heic;*.jpeg;*.jpe;*.jpg;*.jfif;*.jpg;*.jpeg)|"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with(
        "|HEIC images (*.heic)|*.heic|"
        "JPEG images (*.jpeg)|*.jpeg|JPE images (*.jpe)|*.jpe|JPG images (*.jpg)|*.jpg|"
        "JFIF images (*.jfif)|*.jfif|JPEG Image File (*.jpg)|*.jpg|"
        "JPEG Image File (*.jpeg)|*.jpeg"));
    EXPECT_EQ(text.find("*.png"), std::string::npos);
}

TEST(Registry, AllPicturesFilterListsEveryEntryNewestFirst) {
    const std::string text = pictureFormats().FormatFilterText(ReaderKind::AnyPicture);
    EXPECT_EQ(text.rfind("All (*.mos;", 0), 0u);
    EXPECT_NE(text.find(";*.heic;*.gif;*.jpc;*.j2k;*.jp2;*.png;*.png;*.psp;"), std::string::npos);
    EXPECT_NE(text.find("|GIF Image (*.gif)|*.gif|JPEG 2000 Image (*.jpc)|*.jpc|"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("|Metafiles (*.wmf)|*.wmf"));
    // "All" plus its pattern list, then a description-pattern pair for each entry.
    EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 2 + 2 * 81 - 1);

    PictureFormats single;
    single.AddPictureFormat("png", "Portable Network Graphics", pictureCodecs()[0]);
    EXPECT_EQ(single.FormatFilterText(ReaderKind::AnyPicture),
              "Portable Network Graphics (*.png)|*.png");
}

TEST(Registry, SaveDialogOffersFiveTypesInItsOrder) {
    EXPECT_EQ(saveFilterText(),
              "JPEG Image (*.jpg)|*.jpg|JPEG2000 (*.jp2)|*.jp2|PNG Image (*.png)|*.png|"
              "GIF Image (*.gif)|*.gif|Windows Bitmap (*.bmp)|*.bmp");
}

TEST(Registry, WriterIsChosenByExtensionOnly) {
    const struct {
        const char* extension;
        const char* codec;  // nullptr: not written
    } cases[] = {
        {"jpg", "JPEG"},      {".JPEG", "JPEG"}, {"jpe", "JPEG"},     {"JFIF", "JPEG"},
        {"jp2", "JPEG 2000"}, {"j2k", nullptr},  {"jpc", nullptr},    {"png", "PNG"},
        {"gif", "GIF"},       {"bmp", "BMP"},    {"dib", nullptr},    {"rle", nullptr},
        {"tga", "Targa"},     {"win", nullptr},  {"emf", "Metafile"}, {"wmf", nullptr},
        {"tif", nullptr},     {"", nullptr},     {".", nullptr},
    };
    for (const auto& c : cases) {
        const PictureCodec* codec = findPictureWriter(c.extension);
        if (c.codec == nullptr) {
            EXPECT_EQ(codec, nullptr) << c.extension;
        } else {
            ASSERT_NE(codec, nullptr) << c.extension;
            EXPECT_EQ(codec->name, c.codec) << c.extension;
        }
    }
}

TEST(Registry, ExtensionIsTakenAfterTheLastSeparator) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"/photos/back.GIF", ".GIF"}, {"a.b/photo", ""},     {"photo", ""},
        {"c:back.png", ".png"},       {"dir.x\\file", ""},   {"/x/archive.tar.gz", ".gz"},
        {"/x/.hidden", ".hidden"},    {"/x/trailing.", "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileExtension(c.name), c.extension) << c.name;
    }
    EXPECT_EQ(asciiLower("JPG\xC3\x89"), "jpg\xC3\x89");
}

}  // namespace
}  // namespace quorlen
