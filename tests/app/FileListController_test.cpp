// The file list: drops, pastes, the context menu, the keyboard.

#include "FileListController.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "fakedesktop.h"
#include "picturefiles/registry.h"
#include "picturefiles/test_paths.h"
#include "raster/error.h"
#include "sourcelist/pastedtext.h"
#include "temp_folder.h"
#include "window_fixture.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using testing_support::FakeDesktop;
using testing_support::WindowTest;

// Drives the controller alone on a fake desktop. Each countWritten signal is recorded, so a count
// written again with the same value can be told from one that was not written.
TEST(FileListControllerTest, EditsTheListWithoutAWindow) {
    testing_support::TempFolder temp;
    testing_support::FakeDesktop desktop;
    for (const char* name : {"a.jpg", "b.jpg", "c.png"}) {
        std::ofstream(temp.path() / name) << "x";
    }
    FileListController list(desktop);
    std::vector<int> counts;
    QObject::connect(&list, &FileListController::countWritten,
                     [&counts](int count) { counts.push_back(count); });

    // The folder gives its two .jpg files and not c.png, and the count is written once for the
    // whole drop, not once per file.
    list.drop({QString::fromStdString(temp.path().string())});
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(counts, std::vector<int>{2});
    // Appended names are taken as given, although no such files exist; P and Q land on rows 2 and
    // 3.
    list.append({"P", "Q"});
    EXPECT_EQ(list.model()->data(list.model()->index(3), Qt::DisplayRole).toString(), "Q");

    // Moving keeps the focus on its row and leaves both rows unselected.
    list.setCurrentRow(3);
    list.moveUp();
    EXPECT_EQ(list.files()[2], "Q");
    EXPECT_EQ(list.files()[3], "P");
    EXPECT_EQ(list.currentRow(), 3);
    EXPECT_EQ(list.selectedCount(), 0);
    list.moveDown();  // the last row: nothing
    EXPECT_EQ(list.files()[3], "P");

    list.setSelected(2, true);
    list.setSelected(3, true);
    list.copySelected();
    // The copy follows the list's order after the move, Q before P, and each name ends in CR LF.
    EXPECT_EQ(desktop.clipboard["text/plain"], "Q\r\nP\r\n");
    list.deleteSelected();
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(counts.back(), 2);
    const auto writes = counts.size();
    list.deleteSelected();  // nothing selected: the count is not written
    EXPECT_EQ(counts.size(), writes);

    list.paste();  // the private block copied above
    EXPECT_EQ(list.count(), 4);
    // Pasted entries go behind the two that were left, in the order in which they were copied.
    EXPECT_EQ(list.files()[2], "Q");
    list.selectAll();
    EXPECT_EQ(list.selectedCount(), 4);

    // A failing paste still writes the count of what is there.
    desktop.clipboard.clear();
    // With the private block gone, the paste has to ask the desktop for its file list, and that
    // call is the one made to fail.
    desktop.failing = {"clipboardFiles"};
    const auto before = counts.size();
    EXPECT_THROW(list.paste(), Error);
    EXPECT_EQ(counts.size(), before + 1);
    EXPECT_EQ(counts.back(), 4);
}

// Each file left out has its own reason: c.png has the wrong extension, .e.jpg is hidden, and
// sub/f.jpg lies one folder too deep. b.JPEG shows that the extension's letter case does not
// matter.
TEST_F(WindowTest, FolderDropAddsTheAcceptedFilesOneLevelDeep) {
    PagePanel& page = m_form->ui().page;
    for (const char* name : {"a.jpg", "b.JPEG", "c.png", ".e.jpg", "sub/f.jpg"}) {
        fs::create_directories((m_folder / name).parent_path());
        std::ofstream(m_folder / name) << "x";
    }
    drop({QString::fromStdString(m_folder.string())});
    // Sorted so that the check does not rest on the order in which the file system lists a folder.
    std::vector<std::string> added = m_form->files();
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{(m_folder / "a.jpg").string(),
                                               (m_folder / "b.JPEG").string()}));
    EXPECT_EQ(page.S6->text(), "2");
    EXPECT_EQ(page.S5->text(), "1");
    EXPECT_EQ(m_form->ui().preview.Label2->text(), "File: 1/2");

    // Only rejected files: the count stays, so the run counter is not restarted.
    m_form->Button10Click();
    const std::int32_t before = m_form->counter().next();
    drop({QString::fromStdString((m_folder / "c.png").string())});
    EXPECT_EQ(page.S6->text(), "2");
    // Equal values also show that asking for next() does not itself move the counter on.
    EXPECT_EQ(m_form->counter().next(), before);
}

// Works the list through the form's menu handlers and real key presses, so the wiring between
// window and controller is covered along with the edits themselves.
TEST_F(WindowTest, ListEditing) {
    TForm1& f = *m_form;
    PagePanel& page = f.ui().page;
    for (const char* name : {"P.jpg", "Q.jpg", "R.jpg"}) {
        f.fileList().append({name});
    }
    f.fileList().setCurrentRow(2);
    f.Moveafileup1Click();
    EXPECT_EQ(f.files(), (std::vector<std::string>{"P.jpg", "R.jpg", "Q.jpg"}));
    EXPECT_EQ(f.fileList().currentRow(), 2);
    // The current row is still 2, which now holds Q, so the second move brings Q back up instead
    // of carrying R further.
    f.Moveafileup1Click();
    EXPECT_EQ(f.files(), (std::vector<std::string>{"P.jpg", "Q.jpg", "R.jpg"}));
    f.Moveafiledown1Click();  // on the last entry: nothing
    EXPECT_EQ(f.files(), (std::vector<std::string>{"P.jpg", "Q.jpg", "R.jpg"}));

    // Ctrl+A selects the entries only while the list has the focus.
    f.show();
    // The key goes to an edit field first: a shortcut that reached the list from another control
    // would show up as a selection.
    page.Edit1->setFocus();
    QTest::keyClick(page.Edit1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(f.fileList().selectedCount() == 0);
    f.ui().list.FilesList->setFocus();
    QTest::keyClick(f.ui().list.FilesList, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.fileList().selectedCount(), 3);
    // Rows 0 and 2 stay selected around an unselected one, so the deletion has to cope with rows
    // that shift while others are removed.
    f.fileList().setSelected(1, false);
    f.Delete1Click();
    EXPECT_EQ(f.files(), (std::vector<std::string>{"Q.jpg"}));
    EXPECT_EQ(page.S6->text(), "1");
}

TEST_F(WindowTest, FileNamesTravelThroughTheClipboard) {
    TForm1& f = *m_form;
    for (const char* name : {"P", "Q", "R"}) {
        f.fileList().append({name});
    }
    f.fileList().setSelected(0, true);
    f.fileList().setSelected(2, true);
    f.Copyfiles1Click();
    EXPECT_EQ(m_desktop.clipboard["text/plain"], "P\r\nR\r\n");
    EXPECT_EQ(m_desktop.clipboard["Tarnwick"], std::string("P\r\nR\r\n\0", 7));

    // The private format goes in unchecked, a blank line as an empty entry.
    m_desktop.clipboard["Tarnwick"] = std::string("x.png\r\n\r\ny.jpg\r\n\0", 17);
    f.Pastefiles1Click();
    EXPECT_EQ(f.files(), (std::vector<std::string>{"P", "Q", "R", "x.png", "", "y.jpg"}));
    EXPECT_EQ(f.ui().page.S6->text(), "6");

    // The file manager's list goes through the folder and extension rules.
    for (const char* name :
         {"a.jpg", "b.jpg", "notes.txt", "dir/c.jpg", "dir/d.png", "dir/sub/e.jpg"}) {
        fs::create_directories((m_folder / name).parent_path());
        std::ofstream(m_folder / name) << "x";
    }
    m_desktop.clipboard.clear();
    m_desktop.clipboardFileList = {(m_folder / "a.jpg").string(), (m_folder / "notes.txt").string(),
                                   (m_folder / "b.jpg").string(), (m_folder / "dir").string()};
    f.fileList().clear();
    f.Pastefiles1Click();
    EXPECT_EQ(f.files(), (std::vector<std::string>{(m_folder / "a.jpg").string(),
                                                   (m_folder / "b.jpg").string(),
                                                   (m_folder / "dir/c.jpg").string()}));
    EXPECT_EQ(f.ui().page.S6->text(), "3");
}

// What a paste takes from each kind of clipboard: the private block first, then a file
// manager's list, then plain text with one path or file address a line.
TEST_F(WindowTest, PasteTakesEachFormatInItsTurn) {
    TForm1& f = *m_form;
    for (const char* name : {"a b.jpg", "Été/ç 1.HEIC", "Été/notes.txt", "Été/sub/d.jpg",
                             "clip.mov", "x.jpg", "'quoted'.jpg"}) {
        fs::create_directories((m_folder / name).parent_path());
        std::ofstream(m_folder / name) << "x";
    }
    const std::string dir = m_folder.string();
    const std::string a = dir + "/a b.jpg";
    const std::string heic = dir + "/Été/ç 1.HEIC";
    // The folder's address, percent-encoded as file managers write it.
    const std::string encodedFolder = "file://" + fs::path(dir).generic_string() + "/%C3%89t%C3%A9";
    using Paths = std::vector<std::string>;
    const struct {
        const char* what;
        std::map<std::string, std::string> flavours;
        Paths fileManager;
        Paths added;
        std::string message;
    } cases[] = {
        {"plain paths, one a line, a folder one level deep saying what it left",
         {{"text/plain", a + "\n" + dir + "/Été\n"}},
         {},
         {a, heic},
         "1 photograph in a subfolder was not added: \"Include subfolders\" in the list's menu "
         "adds it."},
        {"file addresses, percent-encoded blanks and accents",
         {{"text/plain", "file://" + dir + "/a%20b.jpg\r\n" + encodedFolder +
                             "/%C3%A7%201.HEIC\r\nfile://localhost" + dir + "/x.jpg\r\n"}},
         {},
         {a, heic, dir + "/x.jpg"},
         ""},
        {"blank lines pass unseen, unknown ones are counted",
         {{"text/plain", "\n" + a + "\n\n  \nhello world\n" + dir + "/clip.mov\n" +
                             "file://elsewhere" + dir + "/x.jpg\n" + dir + "/gone.jpg\n"}},
         {},
         {a},
         "4 lines named no photograph or folder and were skipped: \"hello world\", \"" + dir +
             "/clip.mov\", \"file://elsewhere" + dir + "/x.jpg\" and 1 more"},
        {"blanks around a line and shell quotes are taken off when the line names nothing",
         {{"text/plain", "  " + a + "\t\n'" + dir + "/x.jpg'\n" + dir + "/'quoted'.jpg\n"}},
         {},
         {a, dir + "/x.jpg", dir + "/'quoted'.jpg"},
         ""},
        {"one unknown line",
         {{"text/plain", "IMG_0001.JPG\n"}},
         {},
         {},
         "1 line named no photograph or folder and was skipped: \"IMG_0001.JPG\""},
        {"the file manager's list wins over text",
         {{"text/plain", dir + "/x.jpg\n"}},
         {a},
         {a},
         ""},
        {"the private block wins over both, unchecked",
         {{"Tarnwick", std::string("P\r\nQ\r\n\0", 7)}, {"text/plain", a}},
         {a},
         {"P", "Q"},
         ""},
    };
    for (const auto& c : cases) {
        f.fileList().clear();
        m_desktop.messages.clear();
        m_desktop.clipboard = c.flavours;
        m_desktop.clipboardFileList = c.fileManager;
        f.Pastefiles1Click();
        EXPECT_EQ(f.files(), c.added) << c.what;
        EXPECT_EQ(m_desktop.messages, c.message.empty() ? Paths{} : Paths{c.message}) << c.what;
        EXPECT_EQ(f.ui().page.S6->text().toStdString(),
                  c.added.empty() ? "0" : std::to_string(c.added.size()))
            << c.what;
    }
}

// Names copied from the list paste into a file manager: beside the designed flavours, a
// uri-list of percent-encoded file addresses.
TEST_F(WindowTest, CopiedNamesCarryAUriList) {
    TForm1& f = *m_form;
    f.fileList().append({"/photos/Été 2019/a b#1.jpg", "", "/p/x.jpg"});
    f.Selectall1Click();
    f.Copyfiles1Click();
    EXPECT_EQ(m_desktop.clipboard["text/uri-list"],
              "file:///photos/%C3%89t%C3%A9%202019/a%20b%231.jpg\r\nfile:///p/x.jpg\r\n");
    EXPECT_EQ(m_desktop.clipboard["text/plain"], "/photos/Été 2019/a b#1.jpg\r\n\r\n/p/x.jpg\r\n");
    // And such an address comes back as the same path.
    EXPECT_EQ(filePathOfAddress("file:///photos/%C3%89t%C3%A9%202019/a%20b%231.jpg"),
              "/photos/Été 2019/a b#1.jpg");
}

// "Add photographs..." and "Add folder..." after the designed items of the list's menu, through
// the desktop's dialogs; a folder brings its subfolders as "Include subfolders" says, and says
// what it left in them.
TEST_F(WindowTest, TheMenuAddsPhotographsAndFolders) {
    TForm1& f = *m_form;
    FileListPanel& l = f.ui().list;
    const QList<QAction*> items = l.PopupMenu2->actions();
    ASSERT_GE(items.size(), 10);
    EXPECT_EQ(items[5], l.Pastefiles1);
    EXPECT_TRUE(items[6]->isSeparator());
    EXPECT_EQ(items[7], l.AddPhotos1);
    EXPECT_EQ(items[7]->text(), "Add photographs...");
    EXPECT_EQ(items[7]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(items[8], l.AddFolder1);
    EXPECT_EQ(items[8]->text(), "Add folder...");
    EXPECT_EQ(items[9], l.Subfolders1);
    EXPECT_TRUE(l.Subfolders1->isCheckable());
    EXPECT_FALSE(l.Subfolders1->isChecked());

    for (const char* name : {"card/DCIM/100CANON/IMG_0002.JPG", "card/DCIM/100CANON/IMG_0001.JPG",
                             "card/DCIM/101CANON/IMG_0003.JPG", "card/MISC/notes.txt"}) {
        fs::create_directories((m_folder / name).parent_path());
        std::ofstream(m_folder / name) << "x";
    }
    const std::string card = (m_folder / "card").string();
    const std::string canon = card + "/DCIM/100CANON";

    // Several photographs at once, from the photograph formats; a cancelled dialog adds nothing.
    m_desktop.openFilesAnswer = {canon + "/IMG_0002.JPG", canon + "/IMG_0001.JPG",
                                 card + "/MISC/notes.txt"};
    l.AddPhotos1->trigger();
    EXPECT_EQ(m_desktop.openTitle, "Add photographs");
    EXPECT_EQ(m_desktop.openFilter, pictureFormats().FormatFilterText(ReaderKind::Photographs));
    EXPECT_EQ(f.files(),
              (std::vector<std::string>{canon + "/IMG_0002.JPG", canon + "/IMG_0001.JPG"}));
    EXPECT_EQ(f.ui().page.S6->text(), "2");
    m_desktop.openFilesAnswer.clear();
    l.AddPhotos1->trigger();
    EXPECT_EQ(f.files().size(), 2u);
    EXPECT_EQ(m_desktop.openFolder, canon);  // the next dialog opens where the last one was

    // A card one level deep adds nothing, and says what its subfolders hold.
    f.fileList().clear();
    m_desktop.folderAnswer = card;
    l.AddFolder1->trigger();
    EXPECT_EQ(m_desktop.folderTitle, "Add folder");
    EXPECT_TRUE(f.files().empty());
    EXPECT_EQ(m_desktop.messages,
              (std::vector<std::string>{"3 photographs in a subfolder were not added: \"Include "
                                        "subfolders\" in the list's menu adds them."}));
    // With subfolders, folder by folder in natural order; a drop follows the same switch.
    l.Subfolders1->trigger();
    EXPECT_TRUE(readSettings(f.ui()).recursive);
    m_desktop.messages.clear();
    l.AddFolder1->trigger();
    const std::vector<std::string> whole{canon + "/IMG_0001.JPG", canon + "/IMG_0002.JPG",
                                         card + "/DCIM/101CANON/IMG_0003.JPG"};
    EXPECT_EQ(f.files(), whole);
    drop({QString::fromStdString(card)});
    EXPECT_EQ(f.files().size(), 6u);
    EXPECT_TRUE(m_desktop.messages.empty());
    m_desktop.folderAnswer.reset();
    l.AddFolder1->trigger();
    EXPECT_EQ(f.files().size(), 6u);
}

TEST_F(WindowTest, ListMenuSortsByDateTakenAndTurnsTheListRound) {
    TForm1& f = *m_form;
    std::vector<std::string> names;
    for (const char* fixture : {"date-a.jpg", "date-b.jpg", "date-c.jpg"}) {
        const fs::path to = m_folder / (std::string("x-") + fixture);
        fs::copy_file(testing_support::dataPath(std::string("formats/") + fixture), to);
        names.push_back(to.string());
    }
    // The files go in as a, b, c while the expected order is c, b, a, so a sort that did nothing
    // would not pass.
    f.fileList().append(names);
    f.ui().list.SortByDate1->trigger();
    // Dates are read in the background; the list stays usable and is sorted when they are in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().sorting(); }, 10000));
    EXPECT_EQ(f.files(), (std::vector<std::string>{names[2], names[1], names[0]}));
    // A list that changes while a sort runs is sorted as it then is.
    f.ui().list.SortByFileDate1->trigger();
    const std::string later = photo("later.jpg", 40, 30);
    // Appended without waiting for the sort begun just above; the count of 4 afterwards shows that
    // the sort's result does not drop the newcomer.
    f.fileList().append({later});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().sorting(); }, 10000));
    ASSERT_EQ(f.files().size(), 4u);
    // Only the last place is checked, because the three copies were written almost together and
    // their order by file date is not firm.
    EXPECT_EQ(f.files().back(), later);
    f.ui().list.SortByDate1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().sorting(); }, 10000));
    EXPECT_EQ(f.files(), (std::vector<std::string>{names[2], names[1], names[0], later}));
    // With later.jpg gone the list is c, b, a, so turning it round must give exactly the names as
    // first added.
    f.fileList().setSelected(3, true);
    f.fileList().deleteSelected();
    f.ui().list.Reverse1->trigger();
    EXPECT_EQ(f.files(), names);
    f.ui().list.SortByName1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().sorting(); }, 10000));
    EXPECT_EQ(f.files(), names);
    EXPECT_TRUE(m_desktop.errors.empty());
}

TEST_F(WindowTest, TheListAnswersTheKeyboard) {
    TForm1& f = *m_form;
    std::vector<QString> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(QString::fromStdString(photo("k" + std::to_string(i) + ".jpg", 40, 30)));
    }
    f.show();
    QApplication::setActiveWindow(&f);  // shortcuts go to the active window only
    // Activation arrives through the event loop, and keys sent before it could miss the window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    drop(QStringList(paths.begin(), paths.end()));
    QListView* list = f.ui().list.FilesList;
    // The newest entry is in sight.
    const QRect last = list->visualRect(f.fileList().model()->index(39));
    // visualRect is in the viewport's coordinates, so a row scrolled out of sight, even in part,
    // is not contained in the viewport's rectangle.
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << last.y();

    list->setFocus();
    f.fileList().setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(f.recordedPath(), paths[2].toStdString());

    f.fileList().setCurrentRow(5);
    // One entry goes, the current one, and what was row 6 moves up to row 5.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(f.fileList().count(), 39);
    EXPECT_EQ(f.files()[5], paths[6].toStdString());
}

TEST_F(WindowTest, TheListShowsWholeRowsOnly) {
    TForm1& f = *m_form;
    f.show();
    std::vector<QString> paths;
    for (int i = 0; i < 30; ++i) {
        paths.push_back(QString::fromStdString(photo("w" + std::to_string(i) + ".jpg", 8, 8)));
    }
    drop(QStringList(paths.begin(), paths.end()));
    for (const int extra : {0, 7, 23}) {
        f.resize(kDesignedWidth, kDesignedHeight + extra);
        QApplication::processEvents();
        const int row = f.ui().list.FilesList->sizeHintForRow(0);
        ASSERT_GT(row, 0);
        EXPECT_EQ(f.ui().list.FilesList->viewport()->height() % row, 0) << extra;
    }
}

// A sidecar as raw editors write one beside a photograph.
void rate(const std::string& photo, const std::string& attributes) {
    std::ofstream(photo + ".xmp")
        << "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
        << attributes << "/></rdf:RDF></x:xmpmeta>";
}

TEST_F(WindowTest, KeepingThePicksTakesTheOthersOffTheListOnly) {
    TForm1& f = *m_form;
    const QStringList paths = dropPhotos(4);
    rate(paths[0].toStdString(), "xmp:Rating=\"2\"");
    rate(paths[1].toStdString(), "xmp:Rating=\"4\" xmp:Label=\"Green\"");
    rate(paths[2].toStdString(), "xmp:Rating=\"-1\" xmp:Label=\"Red\"");
    const auto listed = [&f] {
        std::vector<std::string> names;
        for (const std::string& file : f.files()) {
            names.push_back(fs::path(file).filename().string());
        }
        return names;
    };

    m_desktop.itemAnswer.reset();  // cancelled
    f.KeepRated1Click();
    EXPECT_EQ(f.files().size(), 4u);
    ASSERT_EQ(m_desktop.itemAsked.size(), 1u);
    EXPECT_EQ(m_desktop.itemAsked[0].items.size(), 6u);
    EXPECT_EQ(m_desktop.itemAsked[0].initial, 3);

    // The metadata is read in the background, as a sort's dates are.
    const auto keep = [&f](void (TForm1::*command)()) {
        (f.*command)();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().keeping(); }, 10000));
    };
    m_desktop.itemAnswer = 5;  // nobody has five stars: nothing is taken away
    keep(&TForm1::KeepRated1Click);
    EXPECT_EQ(f.files().size(), 4u);
    ASSERT_EQ(m_desktop.messages.size(), 1u);
    EXPECT_EQ(m_desktop.messages[0],
              "None of the 4 photographs is rated at least 5 stars: the list is left as it is.");

    m_desktop.itemAnswer = 0;  // all but the rejected
    keep(&TForm1::KeepRated1Click);
    EXPECT_EQ(listed(), (std::vector<std::string>{"p0.jpg", "p1.jpg", "p3.jpg"}));
    EXPECT_EQ(f.ui().page.S6->value(), 3);
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1).toStdString(),
              "Kept 3 of 4 photographs not rejected");

    // A list that changes while the picks are chosen is chosen from as it then is.
    m_desktop.itemAnswer = 2;  // green
    f.KeepLabelled1Click();
    const std::string added = photo("added.jpg", 40, 30);
    rate(added, "xmp:Label=\"Green\"");
    f.fileList().append({added});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().keeping(); }, 10000));
    EXPECT_EQ(listed(), (std::vector<std::string>{"p1.jpg", "added.jpg"}));
    EXPECT_EQ(m_desktop.itemAsked.back().items.at(2), "Green");
    for (const QString& path : paths) {
        EXPECT_TRUE(fs::exists(path.toStdString())) << path.toStdString();
    }
}

// The list keeps one reading of its photographs' metadata for its sort by rating, its picks and
// the pages GO composes, until a photograph or its sidecar changes, and forgets the photographs
// that leave it.
TEST_F(WindowTest, TheListsMetadataIsReadOnceUntilAFileChanges) {
    using namespace std::chrono_literals;
    TForm1& f = *m_form;
    const QStringList paths = dropPhotos(3);
    std::vector<std::string> p;
    for (const QString& path : paths) {
        p.push_back(path.toStdString());
    }
    rate(p[0], "xmp:Rating=\"1\"");
    rate(p[1], "xmp:Rating=\"3\"");
    rate(p[2], "xmp:Rating=\"5\"");
    MetadataCache& cache = *f.fileList().metadata();
    // Asked of the cache, a photograph the window has not read is read now.
    const auto readBefore = [&cache](const std::string& path) { return !cache.get(path).first; };
    const auto keep = [&f, this](int stars) {
        m_desktop.itemAnswer = stars;
        f.KeepRated1Click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().keeping(); }, 10000));
    };

    keep(1);  // every one of them
    ASSERT_EQ(f.files(), p);
    for (const std::string& path : p) {
        EXPECT_TRUE(readBefore(path)) << path;
    }
    const std::string unrated = photo("unrated.jpg", 40, 30);
    drop({QString::fromStdString(unrated)});
    f.ui().list.SortByRating1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().sorting(); }, 10000));
    EXPECT_EQ(f.files(), (std::vector<std::string>{p[2], p[1], p[0], unrated}));
    EXPECT_TRUE(readBefore(unrated));
    const std::string shown = photo("shown.jpg", 40, 30);
    drop({QString::fromStdString(shown)});
    f.ui().options.ShowRating->setChecked(true);  // the page needs the ratings
    f.Button1Click();
    ASSERT_NE(f.preview(), nullptr);
    EXPECT_TRUE(readBefore(shown));

    // The best photograph loses its stars in an editor: the picks read it again.
    rate(p[2], "xmp:Rating=\"1\"");
    fs::last_write_time(p[2] + ".xmp", fs::last_write_time(p[2] + ".xmp") + 1s);
    keep(3);
    EXPECT_EQ(f.files(), std::vector<std::string>{p[1]});
    EXPECT_FALSE(readBefore(shown)) << "what left the list is forgotten";
}

}  // namespace
}  // namespace quorlen
