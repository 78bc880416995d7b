#include "sourcelist/filelist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "sourcelist/sorting.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// Case is ignored, and the extension is taken from the last part of the path alone: the dot in the
// folder of "/p.jpg/x" does not count.
TEST(FileList, ExtensionTestIsASubstringOfThePhotographFilter) {
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {{"/p/a.jpg", true},
                 {"/p/b.JPEG", true},
                 {"/p/c.Jpe", true},
                 {"/p/d.jfif", true},
                 // Whole extensions only: a part of one is none.
                 {"/p/x.jp", false},
                 {"/p/x.j", false},
                 {"/p/MVI_0002.AVI", false},
                 {"/p/tool.c", false},
                 {"/p/lib.a", false},
                 {"/p/x.", false},
                 {"/p/x", false},
                 {"/p/x.png", false},
                 {"/p/x.jpgx", false},
                 {"/p.jpg/x", false},
                 // Today's photographs enter too; other pictures stay out.
                 {"/p/i.HEIC", true},
                 {"/p/i.heif", true},
                 {"/p/i.avif", true},
                 {"/p/i.webp", true},
                 {"/p/i.jxl", true},
                 {"/p/i.dng", true},
                 {"/p/i.CR3", true},
                 {"/p/i.nef", true},
                 {"/p/i.gif", false},
                 {"/p/i.bmp", false},
                 {"/p/i.tif", false},
                 {"/p/i.psd", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(acceptsPhotograph(c.name), c.accepted) << c.name;
    }
}

TEST(FileList, FoldersAddTheirAcceptedFilesOneLevelDeep) {
    const testing_support::TempFolder temp;
    const fs::path& folder = temp.path();
    // Each name but the first two is left out for its own reason: the wrong extension, a leading
    // dot, or a place in a subfolder.
    for (const char* name : {"a.jpg", "b.JPEG", "c.png", ".e.jpg", "sub/f.jpg"}) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << "x";
    }
    FileList list;
    list.AddPath(folder.string());
    std::vector<std::string> added = list.entries();
    // A directory is read in no particular order, so the entries are sorted before they are
    // compared.
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{(folder / "a.jpg").string(),
                                               (folder / "b.JPEG").string()}));
    // A dot-named file given by itself is taken; the same file twice stands twice.
    list.AddPath((folder / ".e.jpg").string());
    list.AddPath((folder / ".e.jpg").string());
    EXPECT_EQ(list.count(), 4u);
    // Missing paths count as folders and add nothing.
    list.AddPath((folder / "missing.jpg").string());
    EXPECT_EQ(list.count(), 4u);
}

// A camera's card and an archive of years and events, with what lies about on real ones: raw
// files with sidecars, a video, notes, a hidden folder, a link back up the tree and a FIFO.
class FolderTree : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"card/DCIM/100CANON/IMG_0002.JPG", "card/DCIM/100CANON/IMG_0001.JPG",
              "card/DCIM/100CANON/IMG_0001.CR3", "card/DCIM/100CANON/IMG_0001.CR3.xmp",
              "card/DCIM/100CANON/MVI_0003.MOV", "card/DCIM/101CANON/IMG_0010.HEIC",
              "card/MISC/notes.txt", "card/.Trashes/old.jpg", "archive/2019/cover.jpg",
              "archive/2019/Wedding/IMG_0002.jpg", "archive/2019/Wedding/IMG_0001.jpg",
              "archive/2019/Baptism/IMG_0001.jpg", "archive/2020/Zoo/a b é.jpg"}) {
            fs::create_directories((root() / name).parent_path());
            std::ofstream(root() / name) << "x";
        }
        fs::create_directory_symlink("../..", root() / "archive/2019/Wedding/back");
        fs::create_directory_symlink("../2020", root() / "archive/2019/also-2020");
        ASSERT_EQ(::mkfifo((root() / "archive/2019/Wedding/fifo.jpg").c_str(), 0600), 0);
    }
    const fs::path& root() const { return m_temp.path(); }

    std::vector<std::string> relative(const std::vector<std::string>& paths) const {
        std::vector<std::string> names;
        for (const std::string& path : paths) {
            names.push_back(fs::path(path).lexically_relative(root()).string());
        }
        return names;
    }

    testing_support::TempFolder m_temp;
};

TEST_F(FolderTree, FoldersAreReadInPathOrderOneLevelDeepOrAtAnyDepth) {
    using Names = std::vector<std::string>;
    const struct {
        const char* folder;
        bool subfolders;
        Names added, special;
    } cases[] = {
        {"card", false, {}, {}},
        {"card/DCIM/100CANON",
         false,
         {"card/DCIM/100CANON/IMG_0001.CR3", "card/DCIM/100CANON/IMG_0001.JPG",
          "card/DCIM/100CANON/IMG_0002.JPG"},
         {}},
        {"card",
         true,
         {"card/DCIM/100CANON/IMG_0001.CR3", "card/DCIM/100CANON/IMG_0001.JPG",
          "card/DCIM/100CANON/IMG_0002.JPG", "card/DCIM/101CANON/IMG_0010.HEIC"},
         {}},
        {"archive/2019", false, {"archive/2019/cover.jpg"}, {}},
        // A folder's own photographs come before its subfolders'; the link to 2020 is read once
        // (as it comes first), the link back up to the archive not at all, the FIFO never opened.
        {"archive",
         true,
         {"archive/2019/cover.jpg", "archive/2019/also-2020/Zoo/a b é.jpg",
          "archive/2019/Baptism/IMG_0001.jpg", "archive/2019/Wedding/IMG_0001.jpg",
          "archive/2019/Wedding/IMG_0002.jpg"},
         {"archive/2019/Wedding/fifo.jpg"}},
    };
    for (const auto& c : cases) {
        FileList list;
        std::vector<std::string> special;
        list.AddFolder((root() / c.folder).string(), &special, c.subfolders);
        EXPECT_EQ(relative(list.entries()), c.added) << c.folder << " " << c.subfolders;
        EXPECT_EQ(relative(special), c.special) << c.folder << " " << c.subfolders;
        // A walk gives the order a sort by name gives.
        EXPECT_EQ(sortedFiles(list.entries(), SortOrder::Name), list.entries()) << c.folder;
    }
    // Dropped paths follow the same rules.
    FileList dropped;
    dropped.AddPath((root() / "card").string(), true);
    EXPECT_EQ(dropped.count(), 4u);
}

TEST_F(FolderTree, SubfoldersAreCountedWithinABound) {
    const SubfolderPhotographs card = countSubfolderPhotographs((root() / "card").string());
    EXPECT_EQ(card.subfolders, 1u);  // DCIM; MISC holds none and .Trashes is hidden
    EXPECT_EQ(card.photographs, 4u);
    EXPECT_FALSE(card.atLeast);

    const SubfolderPhotographs archive = countSubfolderPhotographs((root() / "archive").string());
    // 2020's Zoo counts once, for 2019, whose link reaches it first.
    EXPECT_EQ(archive.subfolders, 1u);
    EXPECT_EQ(archive.photographs, 5u);

    const SubfolderPhotographs bounded =
        countSubfolderPhotographs((root() / "archive").string(), 4);
    EXPECT_TRUE(bounded.atLeast);
    EXPECT_LT(bounded.photographs, 5u);
    EXPECT_LE(bounded.entriesRead, 4u);

    EXPECT_EQ(countSubfolderPhotographs((root() / "card/MISC").string()).photographs, 0u);
    EXPECT_EQ(countSubfolderPhotographs((root() / "missing").string()).photographs, 0u);
}

// A move swaps the focused entry with its neighbour, but the focus keeps its row number. Two moves
// up in a row therefore undo each other instead of carrying one entry to the top.
TEST(FileList, MovesExchangeWithTheFocusStayingOnItsRow) {
    FileList list;
    for (const char* name : {"P", "Q", "R"}) {
        list.append(name);
    }
    list.selectAll();
    list.setFocus(2);
    ASSERT_TRUE(list.moveUp());
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"P", "R", "Q"}));
    EXPECT_EQ(list.focus(), 2);
    // The two rows that changed places lose their selection; the row outside the swap keeps its
    // own.
    EXPECT_TRUE(list.selected(0));
    EXPECT_FALSE(list.selected(1));
    EXPECT_FALSE(list.selected(2));
    ASSERT_TRUE(list.moveUp());
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"P", "Q", "R"}));
    EXPECT_FALSE(list.moveDown());  // the focus is on the last entry
    list.setFocus(0);
    EXPECT_FALSE(list.moveUp());
    ASSERT_TRUE(list.moveDown());
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"Q", "P", "R"}));

    FileList empty;
    EXPECT_FALSE(empty.moveUp());
    EXPECT_FALSE(empty.moveDown());
}

TEST(FileList, DeleteRemovesTheSelectedEntries) {
    FileList list;
    for (const char* name : {"P", "Q", "R", "S"}) {
        list.append(name);
    }
    // Appending selects nothing, so there is nothing to delete yet.
    EXPECT_FALSE(list.deleteSelected());
    list.setSelected(1, true);
    list.setSelected(3, true);
    list.setFocus(3);
    EXPECT_TRUE(list.deleteSelected());
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"P", "R"}));
    // The focus was on row 3, which no longer exists; it ends on the last row that is left.
    EXPECT_EQ(list.focus(), 1);
}

}  // namespace
}  // namespace quorlen
