/*
 * Checks the order photographs get by name, by date taken and by file date. The name cases are
 * plain path strings that need no files on disk. The date cases first read capture times from the
 * fixtures, then copy those fixtures into a temporary folder under chosen names and file dates,
 * and sort the copies with sortedFiles and sortedByDate, which must agree on the order.
 */
#include "sourcelist/sorting.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "picturefiles/loader.h"
#include "picturefiles/photograph.h"
#include "picturefiles/test_paths.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;

TEST(Sorting, NamesByTheWholePathFolderByFolderInNaturalOrder) {
    using Paths = std::vector<std::string>;
    // Folder parts decide before file names do, so /c/2/y.jpg comes before /c/10/a.jpg although a
    // sorts before y. Digits compare as numbers: 99canon precedes 100CANON, which a comparison by
    // character would reverse.
    const struct {
        const char* what;
        Paths list, sorted;
    } cases[] = {
        {"numbers naturally, letters without case, ties keep their place",
         {"/p/IMG_10.jpg", "/p/img_2.jpg", "/p/IMG_1.jpg", "/p/b.jpg", "/p/A.jpg", "/p/IMG_2.jpg"},
         {"/p/A.jpg", "/p/b.jpg", "/p/IMG_1.jpg", "/p/img_2.jpg", "/p/IMG_2.jpg", "/p/IMG_10.jpg"}},
        {"events stay together, not IMG_0001 of each and then IMG_0002 of each",
         {"/a/Wedding/IMG_0001.jpg", "/a/Baptism/IMG_0002.jpg", "/a/Wedding/IMG_0002.jpg",
          "/a/Baptism/IMG_0001.jpg", "/a/Zoo/IMG_0001.jpg"},
         {"/a/Baptism/IMG_0001.jpg", "/a/Baptism/IMG_0002.jpg", "/a/Wedding/IMG_0001.jpg",
          "/a/Wedding/IMG_0002.jpg", "/a/Zoo/IMG_0001.jpg"}},
        {"folders in natural order too, each part without case",
         {"/c/100CANON/x.jpg", "/c/2/y.jpg", "/c/10/a.jpg", "/C/1/z.jpg", "/c/99canon/b.jpg"},
         {"/C/1/z.jpg", "/c/2/y.jpg", "/c/10/a.jpg", "/c/99canon/b.jpg", "/c/100CANON/x.jpg"}},
        {"a folder's own photographs before its subfolders', whatever their names",
         {"/y/2019/summer/a.jpg", "/y/2019/z.jpg", "/y/2019/summer/trip/b.jpg", "/y/2019/a.jpg"},
         {"/y/2019/a.jpg", "/y/2019/z.jpg", "/y/2019/summer/a.jpg", "/y/2019/summer/trip/b.jpg"}},
        {"blanks, accents and doubled slashes",
         {"/p/Été 2/b.jpg", "/p/ete 10/a.jpg", "/p//Ete 1/c.jpg"},
         {"/p//Ete 1/c.jpg", "/p/Été 2/b.jpg", "/p/ete 10/a.jpg"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sortedFiles(c.list, SortOrder::Name), c.sorted) << c.what;
    }
}

TEST(Sorting, DatesTakenWithSubSecondsAndOffsetsThenFileDates) {
    // EXIF DateTimeOriginal with sub-seconds, and with an offset east of UTC.
    const struct {
        const char* file;
        std::int64_t seconds;
        std::int64_t micros;
    } dates[] = {{"date-a.jpg", 1777629600, 500'000},
                 {"date-b.jpg", 1777629600, 250'000},
                 {"date-c.jpg", 1777624200, 0}};
    for (const auto& d : dates) {
        const auto taken = photographDateTaken(
            testing_support::dataPath(std::string("formats/") + d.file).string());
        // Stops the test here when no date was read, since the next line dereferences the
        // optional.
        ASSERT_TRUE(taken) << d.file;
        // Moments are microseconds since the Unix epoch in UTC: date-a gives 1777629600 * 1000000
        // + 500000 = 1777629600500000.
        EXPECT_EQ(taken->micros, d.seconds * 1'000'000LL + d.micros) << d.file;
    }
    EXPECT_FALSE(photographDateTaken(testing_support::dataPath("formats/fixture.jpg").string()));

    testing_support::TempFolder temp;
    // Copies a fixture under a new name and returns its path. The names' leading digits run in
    // another order than the dates, so a sort by name could not pass for one by date.
    auto place = [&](const char* fixture, const char* name) {
        const fs::path to = temp.path() / name;
        fs::copy_file(testing_support::dataPath(std::string("formats/") + fixture), to);
        return to.string();
    };
    // A photograph without a date goes by its file's date: here between the others' dates and
    // after them.
    const std::string noDate = place("fixture.jpg", "1-no-date.jpg");
    const std::string later = place("fixture.jpg", "0-later.jpg");
    const auto now = fs::file_time_type::clock::now();
    // Thirty years back puts this copy before the capture times, and an hour back puts the other
    // after them; both hold only while the clock stands in the range between.
    fs::last_write_time(noDate, now - std::chrono::hours(24 * 365 * 30));
    fs::last_write_time(later, now - std::chrono::hours(1));
    const std::string a = place("date-a.jpg", "2.jpg");
    const std::string b = place("date-b.jpg", "3.jpg");
    const std::string c = place("date-c.jpg", "4.jpg");
    const std::string a2 = place("date-a.jpg", "5.jpg");  // the same moment as a: stays after it
    // The newest file date goes to the copy with the earliest capture time, so the two sort orders
    // must place it differently: second by date taken, last by file date.
    fs::last_write_time(c, now);
    const std::vector<std::string> list = {later, a, noDate, b, c, a2};
    // c was taken 5400 seconds before a and b, and b a quarter of a second before a. a and a2 tie
    // and keep their order in the list.
    EXPECT_EQ(sortedFiles(list, SortOrder::DateTaken, 3),
              (std::vector<std::string>{noDate, c, b, a, a2, later}));
    // By file date alone.
    EXPECT_EQ(sortedFiles({c, noDate, later}, SortOrder::FileDate),
              (std::vector<std::string>{noDate, later, c}));
    // The dates come in the files' new order: c's with the offset its clock showed, the
    // undated photographs' from their files, marked so that none is shown as a capture time.
    const DatedFiles dated = sortedByDate(list, SortOrder::DateTaken, 3);
    EXPECT_EQ(dated.files, (std::vector<std::string>{noDate, c, b, a, a2, later}));
    // Each entry holds the moment in microseconds, the offset from UTC in seconds, and whether the
    // date came from the file. The offset does not shift the moment: c stays at 1777624200 seconds
    // with 7200 beside it.
    EXPECT_EQ(dated.dates, (std::vector<DateTaken>{{fileModified(noDate), 0, true},
                                                   {1777624200'000'000LL, 2 * 3600, false},
                                                   {1777629600'250'000LL, 0, false},
                                                   {1777629600'500'000LL, 0, false},
                                                   {1777629600'500'000LL, 0, false},
                                                   {fileModified(later), 0, true}}));
    // Sorting by file date ignores c's capture time altogether, so its entry too has a zero offset
    // and is marked as a file's date.
    EXPECT_EQ(
        sortedByDate({c, noDate}, SortOrder::FileDate).dates,
        (std::vector<DateTaken>{{fileModified(noDate), 0, true}, {fileModified(c), 0, true}}));
}

}  // namespace
}  // namespace quorlen
