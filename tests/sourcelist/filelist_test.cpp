/*
 * Exercises the list of chosen files: which names count as photographs, what adding a path brings
 * in, and how moving and deleting change entries, selection and focus. Adding a folder filters its
 * files, while append takes a name as it stands, so the tests on moving and deleting can use plain
 * letters. Moves work on the focused row and deletion on the selected ones.
 */
#include "sourcelist/filelist.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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
