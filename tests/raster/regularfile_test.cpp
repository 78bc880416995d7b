/*
 * Puts a 100-byte file on disk, opens it through RegularFile, alters it by name as another program
 * would, and checks what the open object reports. The order of write, open, change matters,
 * because RegularFile judges the file against the state it had when opened. Reads throw Error once
 * bytes from that state are gone, while checkUnchanged also catches growth and a new modification
 * time. A rename over the name counts as neither.
 */
#include "raster/regularfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "raster/error.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

using testing_support::TempFolder;

// Truncating lets a loop reuse one name: each round starts from exactly the given size, even after
// an earlier round grew the file to 200. The stream closes on return, so the bytes are in the file
// before RegularFile opens it.
void writeFile(const std::string& name, std::size_t bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    const std::string text(bytes, 'x');
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Another program's change to the file after it was opened.
enum class Change { Shortened, Emptied, Grown, Touched };

// Works by name and not through the open RegularFile. Sizes 40 and 0 lie below the 100 bytes the
// tests write, and 200 lies above.
void change(const std::string& name, Change how) {
    switch (how) {
        case Change::Shortened:
            std::filesystem::resize_file(name, 40);
            break;
        case Change::Emptied:
            std::filesystem::resize_file(name, 0);
            break;
        case Change::Grown:
            std::filesystem::resize_file(name, 200);
            break;
        case Change::Touched: {
            // The same bytes rewritten: only the modification time tells.
            struct stat info {};
            ::stat(name.c_str(), &info);
            // utimensat takes the access time first, which is kept, then the modification time.
            // Setting it a whole second ahead makes the difference independent of how quickly the
            // test runs.
            const decltype(info.st_atim) times[2] = {
                info.st_atim, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
            ::utimensat(AT_FDCWD, name.c_str(), times, 0);
            break;
        }
    }
}

TEST(RegularFile, AReadTheFileNoLongerHoldsIsRefusedAsAShortening) {
    TempFolder folder;
    const std::string name = folder.file("photo.jpg");
    struct Case {
        Change how;
        std::uint64_t at;
        std::size_t count;
        bool refused;
    };
    // A read is refused when it wants a byte the file held at opening and has since lost. With 40
    // bytes left, 36+8 ends at 44 and fails, while 0+40 ends exactly at the new end and succeeds.
    const Case cases[] = {
        {Change::Shortened, 0, 100, true},  // the whole file, as the loader reads it
        {Change::Shortened, 36, 8, true},   // a length field across the new end
        {Change::Shortened, 50, 4, true},   // wholly past the new end, inside the old
        {Change::Shortened, 0, 40, false},  // what is still there
        {Change::Emptied, 96, 4, true},
        {Change::Shortened, 100, 4, false},  // past the end the file had: nothing to read
        {Change::Grown, 0, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "change " << int(c.how) << " read " << c.at << "+" << c.count);
        writeFile(name, 100);
        RegularFile file(name);
        change(name, c.how);
        std::vector<std::uint8_t> into(c.count);
        if (c.refused) {
            try {
                file.readAt(c.at, into.data(), into.size());
                FAIL() << "read as if the file were whole";
            } catch (const Error& e) {
                EXPECT_EQ(
                    std::string(e.what()),
                    "Cannot read file \"" + name + "\". The file was shortened while it was read.");
            }
            EXPECT_TRUE(file.changed());
        } else {
            // The end at opening still bounds the count: a read at 100 gives 0. No accepted case
            // straddles that end, so none expects a partial count.
            const std::size_t expected = c.at >= 100 ? 0 : c.count;
            EXPECT_EQ(file.readAt(c.at, into.data(), into.size()), expected);
        }
    }
}

TEST(RegularFile, ReadingTheWholeFileStopsAtTheEndItHad) {
    TempFolder folder;
    const std::string name = folder.file("photo.jpg");
    writeFile(name, 100);
    RegularFile file(name);
    EXPECT_EQ(file.read(1000).size(), 100u);  // one byte more than the size is asked for
    // The argument is an upper limit, and each call starts from the beginning of the file, not
    // where the last one stopped.
    EXPECT_EQ(file.read(10).size(), 10u);
    change(name, Change::Shortened);
    EXPECT_THROW(file.read(1000), Error);
}

TEST(RegularFile, AFileChangedAfterItWasOpenedIsToldOnceReadingIsDone) {
    TempFolder folder;
    const std::string name = folder.file("photo.jpg");
    for (const Change how : {Change::Shortened, Change::Grown, Change::Touched}) {
        SCOPED_TRACE(int(how));
        writeFile(name, 100);
        RegularFile file(name);
        std::vector<std::uint8_t> head(40);
        ASSERT_EQ(file.readAt(0, head.data(), head.size()), head.size());
        // Passing here first shows that the later throw comes from the change alone, and that an
        // ordinary read does not count as one.
        file.checkUnchanged();
        change(name, how);
        try {
            file.checkUnchanged();
            FAIL() << "the change went unseen";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot read file \"" + name + "\". The file was changed while it was read.");
        }
        EXPECT_TRUE(file.changed());
    }
}

TEST(RegularFile, AFileReplacedByRenameIsReadAsItWasOpened) {
    // A safe save puts a new file in the old one's place; the open one stays whole.
    TempFolder folder;
    const std::string name = folder.file("photo.jpg");
    writeFile(name, 100);
    RegularFile file(name);
    writeFile(folder.file("new.jpg"), 10);
    // The open descriptor keeps referring to the old file after its name is gone, so all 100 bytes
    // stay readable although the name now leads to 10.
    std::filesystem::rename(folder.file("new.jpg"), name);
    EXPECT_EQ(file.read(1000).size(), 100u);
    EXPECT_NO_THROW(file.checkUnchanged());
    EXPECT_FALSE(file.changed());
}

}  // namespace
}  // namespace quorlen
