/*
 * These tests pin down the picture format registry: the order of its entries, lookup by extension,
 * the filter strings for file dialogs, and the choice of a writer. Most of them read the shared
 * table from pictureFormats(), whose order of registration carries meaning: lookups and filter
 * texts go from the newest entry back to the oldest. Two tests fill a small PictureFormats of
 * their own. The last three compare the table with text outside the code, namely the desktop
 * entry, the system's MIME aliases and the README, so a change to the photograph formats has to be
 * made there too.
 */
#include "picturefiles/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "temp_folder.h"

namespace quorlen {
namespace {

TEST(Registry, KeepsItsFiftyOneEntriesFirstAndThePhotographFormatsAfter) {
    const auto entries = pictureFormats().entries();
    // Stops the test on a wrong size, since the fixed indexes below, up to 50, rely on it.
    ASSERT_EQ(entries.size(), 51u + 30u);
    std::set<std::string> extensions;
    int jpeg = 0;
    for (std::size_t i = 0; i < 51; ++i) {
        extensions.insert(entries[i].extension);
        jpeg += entries[i].codec->name == "JPEG";
    }
    // 51 entries with 43 different extensions means eight repeats; jpg, jpeg and png are among the
    // extensions registered twice.
    EXPECT_EQ(extensions.size(), 43u);
    EXPECT_EQ(jpeg, 6);
    EXPECT_EQ(entries.front().extension, "wmf");
    EXPECT_EQ(entries[15].description, "Device independant Windows bitmaps");
    EXPECT_EQ(entries[50].description, "GIF Image");
    std::set<std::string> photographs;
    for (std::size_t i = 51; i < entries.size(); ++i) {
        EXPECT_NE(entries[i].codec->readPhoto, nullptr) << entries[i].extension;
        // insert() reports false for a duplicate, so the 30 later extensions must differ from each
        // other, and the next check keeps them apart from the first 51. None of them can therefore
        // take over an older extension in a lookup.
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
    // jpg is registered first as "JPEG Image File" and later as "JPG images"; the later one
    // answers.
    EXPECT_EQ(formats.FindPictureReader("Jpg")->description, "JPG images");
    EXPECT_EQ(formats.FindPictureReader("bmp")->description, "Windows bitmaps");
    EXPECT_EQ(formats.FindPictureReader("xyz"), nullptr);
    EXPECT_EQ(formats.FindPictureReader(""), nullptr);

    PictureFormats own;
    own.AddPictureFormat("ABC", "First", pictureCodecs()[0]);
    own.AddPictureFormat("abc", "Second", pictureCodecs()[1]);
    EXPECT_EQ(own.FindPictureReader("aBc")->description, "Second");
    // The entry was added as "ABC", so extensions are lowered when they are stored, not just when
    // they are looked up.
    EXPECT_EQ(own.entries()[0].extension, "abc");
}

TEST(Registry, PhotographFilterTextHoldsTheJpegEntriesAfterTheNewOnes) {
    const std::string text = pictureFormats().FormatFilterText(ReaderKind::Photographs);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("All (*.mos;*.dcr;*.kdc;", 0), 0u);
    // All six JPEG entries appear, with jpg and jpeg twice: the pattern list keeps duplicates.
    // They were registered among the first 51, which puts them behind heic, the oldest of the
    // later group.
    EXPECT_NE(text.find(";*.avif;*.hif;*.heif;*.heic;*.jpeg;*.jpe;*.jpg;*.jfif;*.jpg;*.jpeg)|"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with(
        "|HEIC images (*.heic)|*.heic|"
        "JPEG images (*.jpeg)|*.jpeg|JPE images (*.jpe)|*.jpe|JPG images (*.jpg)|*.jpg|"
        "JFIF images (*.jfif)|*.jfif|JPEG Image File (*.jpg)|*.jpg|"
        "JPEG Image File (*.jpeg)|*.jpeg"));
    EXPECT_EQ(text.find("*.png"), std::string::npos);
}

// With 81 entries plus the "All" group there are 82 pairs, or 164 fields, hence 163 bars between
// them and none at the end.
TEST(Registry, AllPicturesFilterListsEveryEntryNewestFirst) {
    const std::string text = pictureFormats().FormatFilterText(ReaderKind::AnyPicture);
    EXPECT_EQ(text.rfind("All (*.mos;", 0), 0u);
    // This stretch spans the seam between the groups: heic is entry 51 and gif is entry 50.
    EXPECT_NE(text.find(";*.heic;*.gif;*.jpc;*.j2k;*.jp2;*.png;*.png;*.psp;"), std::string::npos);
    EXPECT_NE(text.find("|GIF Image (*.gif)|*.gif|JPEG 2000 Image (*.jpc)|*.jpc|"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("|Metafiles (*.wmf)|*.wmf"));
    // "All" plus its pattern list, then a description-pattern pair for each entry.
    EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 2 + 2 * 81 - 1);

    // A lone entry gets no "All" group, as that would only repeat its pattern.
    PictureFormats single;
    single.AddPictureFormat("png", "Portable Network Graphics", pictureCodecs()[0]);
    EXPECT_EQ(single.FormatFilterText(ReaderKind::AnyPicture),
              "Portable Network Graphics (*.png)|*.png");
}

// The whole string is compared, so order counts. Targa and Metafile have writers, as the next test
// shows, yet are not offered here.
TEST(Registry, SaveDialogOffersFiveTypesInItsOrder) {
    EXPECT_EQ(saveFilterText(),
              "JPEG Image (*.jpg)|*.jpg|JPEG2000 (*.jp2)|*.jp2|PNG Image (*.png)|*.png|"
              "GIF Image (*.gif)|*.gif|Windows Bitmap (*.bmp)|*.bmp");
}

// The leading dot is optional and case is ignored. Being readable is not enough: jp2 has a writer,
// while j2k and jpc, which the same table reads, have none.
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

// A dot in a folder name must not count, whether a slash or a backslash follows it. A name such as
// ".hidden" is all extension, unlike in std::filesystem, and a trailing dot gives ".", for which
// findPictureWriter returns null.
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
    // The last two bytes are a UTF-8 capital letter; only ASCII letters are lowered, so multi-byte
    // characters stay intact.
    EXPECT_EQ(asciiLower("JPG\xC3\x89"), "jpg\xC3\x89");
}

// A file of the source tree, as the repository holds it.
std::string sourceFile(const std::string& name) {
    return testing_support::readFile(std::filesystem::path(QUORLEN_SOURCE_DIR) / name);
}

// Returns what is in `a` but not in `b`, so the argument order matters. set_difference needs
// sorted input, which std::set provides.
std::set<std::string> without(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(rest, rest.end()));
    return rest;
}

// An empty set gives "", so comparing with "" makes a failing test print the very words that
// differ.
std::string joined(const std::set<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        text += (text.empty() ? "" : " ") + w;
    }
    return text;
}

TEST(Registry, DesktopEntryOffersExactlyThePhotographTypes) {
    std::set<std::string> table;
    for (const PictureFormat& f : pictureFormats().entries()) {
        if (f.codec->readPhoto != nullptr) {
            EXPECT_FALSE(f.mimeType.empty()) << f.extension << " has no MIME type";
            // Several extensions may share a MIME type; the set keeps it once.
            table.insert(f.mimeType);
        } else {
            EXPECT_TRUE(f.mimeType.empty()) << f.extension << " is no photograph";
        }
    }
    const std::string entry = sourceFile("data/quorlen.desktop.in");
    // The leading newline ties the match to the start of a line. It counts towards the 10
    // characters skipped below: one for it and nine for "MimeType=".
    const auto at = entry.find("\nMimeType=");
    ASSERT_NE(at, std::string::npos) << "the desktop entry has no MimeType line";
    const auto start = at + 10;
    const std::string line = entry.substr(start, entry.find('\n', start) - start);
    std::set<std::string> offered;
    // Splits at semicolons. For "a;b;" the pieces are "a" and "b", and `from` then equals the
    // size, 4, which ends the loop. A last piece without a semicolon ends at the line's end, and
    // empty pieces are skipped.
    for (std::size_t from = 0; from < line.size();) {
        const auto end = std::min(line.find(';', from), line.size());
        if (end > from) {
            offered.insert(line.substr(from, end - from));
        }
        from = end + 1;
    }
    EXPECT_EQ(joined(without(table, offered)), "") << "photograph types the desktop entry lacks";
    EXPECT_EQ(joined(without(offered, table)), "")
        << "types the desktop entry offers that the format table does not read as photographs";
}

TEST(Registry, PhotographTypesAreNoAliases) {
    // Desktops give a file the name an alias stands for (image/heic is image/heif), and GLib
    // ranks an entry that lists the alias ahead of the viewers that list the name.
    std::istringstream lines(testing_support::readFile("/usr/share/mime/aliases"));
    std::set<std::string> aliases;
    for (std::string alias, name; lines >> alias >> name;) {
        aliases.insert(alias);
    }
    // Without this check a missing or empty alias list would let every comparison below pass.
    ASSERT_TRUE(aliases.count("image/heic")) << "shared-mime-info's aliases are missing";
    for (const PictureFormat& f : pictureFormats().entries()) {
        EXPECT_EQ(aliases.count(f.mimeType), 0u) << f.extension << ": " << f.mimeType;
    }
}

TEST(Registry, ReadmeListsThePhotographFormatsTheTableReads) {
    const std::string readme = sourceFile("README.md");
    // "It takes the photographs ...: JPEG, HEIC/HEIF and AVIF, ... (DNG, CR2, ...)."
    const auto intro = readme.find("It takes the photographs");
    ASSERT_NE(intro, std::string::npos) << "the README's list of photograph formats is missing";
    const auto colon = readme.find(':', intro);
    ASSERT_NE(colon, std::string::npos);
    // The list runs from the colon to the next full stop, so the README's sentence cannot have a
    // full stop inside the list.
    std::string list = readme.substr(colon + 1, readme.find('.', colon) - colon - 1);
    // A name wrapped over two lines, such as "JPEG XL", must still match its single space.
    std::replace(list.begin(), list.end(), '\n', ' ');

    std::set<std::string> extensions;
    std::vector<std::string> codecs;
    for (const PictureFormat& f : pictureFormats().entries()) {
        if (f.codec->readPhoto != nullptr) {
            extensions.insert(f.extension);
            if (std::find(codecs.begin(), codecs.end(), f.codec->name) == codecs.end()) {
                codecs.emplace_back(f.codec->name);
            }
        }
    }
    // Every photograph codec is named ("JPEG XL" before "JPEG", so that one is not taken for
    // the other) ...
    std::sort(codecs.begin(), codecs.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& name : codecs) {
        const std::regex word("\\b" + name + "\\b", std::regex::icase);
        EXPECT_TRUE(std::regex_search(list, word)) << "the README does not name " << name;
        // Removing each name once found keeps "JPEG" from matching inside "JPEG XL", and leaves
        // only the other words for the scan below.
        list = std::regex_replace(list, word, " ");
    }
    // ... and every other format the list names is a photograph extension of the table.
    const std::regex token("[A-Za-z0-9]+");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), token);
         it != std::sregex_iterator(); ++it) {
        const std::string name = it->str();
        // Only words with a capital count as format names, so "and" is passed over, while "CR2" is
        // looked up as "cr2".
        if (std::any_of(name.begin(), name.end(),
                        [](unsigned char c) { return std::isupper(c) != 0; })) {
            EXPECT_EQ(extensions.count(asciiLower(name)), 1u)
                << "the README names " << name << ", which the file list does not take";
        }
    }
}

}  // namespace
}  // namespace quorlen
