/*
 * Tests a cache that hands back a photograph's metadata with a flag, `first`, telling whether that
 * ask had to read the file. Each test lays photographs and sidecars out in a temporary folder,
 * asks once to fill the cache, then judges later asks by the flag and the rating. Ratings tell the
 * sources apart: the photograph's own XMP says 4, and a sidecar beside it overrides that with its
 * own number. Changes are made through the file system alone, so the cache has to notice them by
 * itself.
 */
#include "picturefiles/metadatacache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "test_paths.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::dataPath;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// A sidecar giving a rating, as raw editors write one.
std::string sidecar(int rating) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"" +
           std::to_string(rating) + "\"/></rdf:RDF></x:xmpmeta>";
}

// The photograph rated 4 in its own XMP, and the same bytes rated 1: a file of the same size.
std::string ratedFour() {
    return readFile(dataPath("metadata/exposure.jpg"));
}
std::string ratedOne() {
    std::string bytes = ratedFour();
    const auto at = bytes.find("Rating>4<");
    // `Rating>` is seven characters long, so the digit lies at `at + 7`; one digit for another
    // leaves the length as it was.
    bytes.at(at + 7) = '1';
    return bytes;
}

// Time passing for a file or folder: a change is seen even where the clock's ticks are coarser
// than the test.
void later(const fs::path& path) {
    // The time moves on from the file's own time, not from the clock, so no test has to sleep.
    fs::last_write_time(path, fs::last_write_time(path) + 1s);
}

// A cache that keeps its entries (the window's) sees what changed since it read a photograph,
// and nothing else makes it read one again.
TEST(MetadataCache, APhotographIsReadAgainOnlyWhenItOrItsSidecarChanged) {
    struct Case {
        const char* change;
        std::vector<std::pair<std::string, int>> sidecars;  // beside the photograph at first
        std::function<void(const TempFolder&, const std::string& photo)> make;
        bool readAgain;
        std::optional<int> rating;  // after the change
    };
    const Case cases[] = {
        {"nothing", {}, [](const TempFolder&, const std::string&) {}, false, 4},
        {"another file written in the folder",
         {{"IMG_0001.xmp", 2}},
         [](const TempFolder& folder, const std::string&) {
             writeFile(folder.file("page-1.jpg"), ratedOne());
             writeFile(folder.file("page-1.jpg.xmp"), sidecar(0));
             // The folder's time moves too, yet the new picture and its sidecar are not this
             // photograph's, so the kept rating of 2 must stand.
             later(folder.path());
         },
         false,
         2},
        {"the photograph rewritten",
         {},
         [](const TempFolder&, const std::string& photo) {
             writeFile(photo, readFile(dataPath("metadata/rejected.jpg")));
         },
         true,
         -1},
        {"the photograph edited to the same size",
         {},
         [](const TempFolder&, const std::string& photo) {
             writeFile(photo, ratedOne());
             later(photo);
         },
         true,
         1},
        {"the photograph replaced by a file of the same size and time",
         {},
         [](const TempFolder& folder, const std::string& photo) {
             // Path, size and modification time all match the old file's in the end, since the
             // rename keeps the time set on new.jpg. Both files exist at once before it, so what
             // still differs is which file the name leads to.
             const auto time = fs::last_write_time(photo);
             writeFile(folder.file("new.jpg"), ratedOne());
             fs::last_write_time(folder.file("new.jpg"), time);
             fs::rename(folder.file("new.jpg"), photo);
         },
         true,
         1},
        {"the photograph's time alone",
         {},
         [](const TempFolder&, const std::string& photo) { later(photo); },
         true,
         4},
        {"the photograph removed",
         {},
         [](const TempFolder&, const std::string& photo) { fs::remove(photo); },
         true,
         std::nullopt},
        {"a sidecar written",
         {},
         [](const TempFolder&, const std::string& photo) { writeFile(photo + ".xmp", sidecar(2)); },
         true,
         2},
        {"a sidecar written in another letter case",
         {},
         [](const TempFolder& folder, const std::string&) {
             // On a file system that tells letter case apart this is another name than
             // IMG_0001.xmp, and it must still count as the sidecar.
             writeFile(folder.file("img_0001.xmp"), sidecar(2));
             later(folder.path());
         },
         true,
         2},
        {"the sidecar edited to the same size",
         {{"IMG_0001.xmp", 2}},
         [](const TempFolder& folder, const std::string&) {
             writeFile(folder.file("IMG_0001.xmp"), sidecar(3));
             later(folder.file("IMG_0001.xmp"));
         },
         true,
         3},
        {"the sidecar removed",
         {{"IMG_0001.xmp", 2}},
         [](const TempFolder& folder, const std::string&) {
             fs::remove(folder.file("IMG_0001.xmp"));
         },
         true,
         4},
        {"a sidecar that comes first written",
         {{"IMG_0001.xmp", 2}},
         [](const TempFolder&, const std::string& photo) { writeFile(photo + ".xmp", sidecar(3)); },
         true,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TempFolder folder;
        const std::string photo = folder.file("IMG_0001.jpg");
        writeFile(photo, ratedFour());
        for (const auto& [name, rating] : c.sidecars) {
            writeFile(folder.file(name), sidecar(rating));
        }
        // Made after the first sidecars are in place, so that the asserted first reading already
        // includes them.
        MetadataCache cache;
        ASSERT_TRUE(cache.get(photo).first);
        c.make(folder, photo);
        const MetadataCache::Read read = cache.get(photo);
        EXPECT_EQ(read.first, c.readAgain);
        // The metadata is there to look into even for the removed photograph; only its rating is
        // missing.
        EXPECT_EQ(read.metadata->rating, c.rating);
        EXPECT_FALSE(cache.get(photo).first) << "the new reading is kept";
    }
}

TEST(MetadataCache, ManyAsksAtOnceReadAPhotographOnce) {
    TempFolder folder;
    const std::string photo = folder.file("IMG_0001.jpg");
    writeFile(photo, ratedFour());
    writeFile(photo + ".xmp", sidecar(2));
    MetadataCache cache;
    const auto read = cache.getAll(std::vector<std::string>(64, photo), 8);
    // Of the 64 answers for the one path exactly one may say it did the reading; the others must
    // hold the same result.
    EXPECT_EQ(std::count_if(read.begin(), read.end(), [](const auto& r) { return r.first; }), 1);
    for (const MetadataCache::Read& r : read) {
        EXPECT_EQ(r.metadata, read.front().metadata);
    }
    // The sidecar's 2 wins over the photograph's own 4.
    EXPECT_EQ(read.front().metadata->rating, 2);
}

TEST(MetadataCache, KeepingSomePhotographsForgetsTheOthers) {
    TempFolder folder;
    const std::string kept = folder.file("a.jpg"), left = folder.file("b.jpg");
    writeFile(kept, ratedFour());
    writeFile(left, ratedOne());
    MetadataCache cache;
    cache.getAll({kept, left}, 1);
    // The list may name a path that was never read; b.jpg is forgotten because it is not in the
    // list.
    cache.keepOnly({kept, folder.file("never read.jpg")});
    EXPECT_FALSE(cache.get(kept).first);
    // Nothing changed on disk, so a new reading here can only come from the dropped entry.
    EXPECT_TRUE(cache.get(left).first);
}

}  // namespace
}  // namespace quorlen
