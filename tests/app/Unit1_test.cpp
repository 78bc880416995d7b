#include "Unit1.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QListView>
#include <QMenu>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "Commands.h"
#include "FileListController.h"
#include "Unit1Ui.h"
#include "Unit2.h"
#include "compose/composer.h"
#include "desktop/qtdesktop.h"
#include "fakedesktop.h"
#include "picturefiles/exif_jpeg.h"
#include "picturefiles/loader.h"
#include "picturefiles/photograph.h"
#include "picturefiles/registry.h"
#include "picturefiles/save2file.h"
#include "picturefiles/test_paths.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "strip/changed_settings.h"
#include "strip/layout.h"
#include "strip/presets.h"
#include "strip/runcounter.h"
#include "strip/units.h"
#include "temp_folder.h"
#include "widgets.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using testing_support::FakeDesktop;

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        m_desktop.temporary = m_folder.string();
        m_form = std::make_unique<TForm1>(m_desktop);
    }
    void TearDown() override { m_form.reset(); }

    std::string photo(const std::string& name, std::int32_t w, std::int32_t h) {
        auto raster = CreateBitmap24(w, h, Colour::fromRgb(200, 40, 40));
        raster->setBrushColour(Colour::fromRgb(20, 20, 200));
        raster->fillRect({0, 0, w / 2, h / 2});
        const std::string path = (m_folder / name).string();
        SaveGraphicToFile(path, *raster, true);
        return path;
    }
    void drop(const QStringList& paths) { m_form->ui().list.FileDrop1->HandleDrop(paths); }
    // `count` small photographs p0.jpg, p1.jpg, ... dropped on the list.
    QStringList dropPhotos(int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(
                QString::fromStdString(photo("p" + std::to_string(i) + ".jpg", 40, 30)));
        }
        drop(paths);
        return paths;
    }

    testing_support::TempFolder m_temp;
    const fs::path& m_folder = m_temp.path();
    FakeDesktop m_desktop;
    std::unique_ptr<TForm1> m_form;
};

TEST_F(WindowTest, StartsWithTheDesignedDefaultsAndTheFirstLayout) {
    TForm1& f = *m_form;
    EXPECT_EQ(f.minimumSize(), QSize(890, 589));
    EXPECT_TRUE(f.windowTitle().isEmpty());
    EXPECT_TRUE(f.ui().page.LBtn->isChecked());
    EXPECT_EQ(f.ui().page.S6->text(), "");
    EXPECT_EQ(f.ui().page.SpinEdit1->text(), "5");
    EXPECT_EQ(f.ui().page.SpinEdit2->text(), "224");
    EXPECT_EQ(f.ui().page.SpinEdit3->text(), "6");
    EXPECT_EQ(f.ui().page.S3->text(), "3");
    EXPECT_EQ(f.ui().page.S4->text(), "15");
    EXPECT_EQ(f.ui().page.S5->text(), "0");
    EXPECT_EQ(f.ui().page.S7->text(), "210");
    EXPECT_EQ(f.ui().options.Filters->currentText(), "WinStretch");
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(0), "    Arial, 9pt, clWindowText");
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(2), " Size: 1120pix x 0pix");
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(3), " Size: 297mm x 210mm");
    EXPECT_EQ(f.ui().preview.Label2->text(), "File: 1/0");
    EXPECT_EQ(f.ui().options.BackColor->currentText(), "Custom");
    EXPECT_EQ(f.ui().options.BordColor->currentText(), "Custom");
    EXPECT_FALSE(f.ui().preview.Button6->isEnabled());
    EXPECT_FALSE(f.ui().preview.Button8->isEnabled());
    EXPECT_EQ(f.layout().PageWidthPx, 1121);
    EXPECT_EQ(f.WatermarkText(), "Created with QUORLEN");
}

TEST_F(WindowTest, LayoutControlsRecalculateAtOnce) {
    TForm1& f = *m_form;
    f.ui().page.SpinEdit2->edit()->setText("500");  // a typed cell size in a fixed page mode
    EXPECT_EQ(f.ui().page.SpinEdit2->text(), "224");
    f.ui().page.PBtn->setChecked(true);
    EXPECT_EQ(f.ui().page.SpinEdit2->text(), "158");
    EXPECT_EQ(f.ui().page.S3->text(), "7");
    f.ui().page.LBtn->setChecked(true);
    f.ui().page.SpinEdit1->edit()->setText("1");  // one column does not fit a row on A4 landscape
    EXPECT_EQ(m_desktop.messages,
              std::vector<std::string>{"Cannot fit any rows on this page using this image size"});
    EXPECT_EQ(f.ui().page.SpinEdit1->text(), "2");
    f.ui().page.SpinEdit3->edit()->setText("50");
    EXPECT_EQ(f.ui().page.SpinEdit3->value(), 50);
    EXPECT_EQ(f.layout().SpacerPx, 50);
    f.ui().page.SpinEdit3->edit()->setText("");
    EXPECT_EQ(f.ui().page.SpinEdit3->value(), 1);
    f.ui().page.SpinEdit3->setValue(50);
    EXPECT_EQ(f.ui().page.SpinEdit3->text(), "20");
    f.ui().page.ZBtn->setChecked(true);
    f.ui().page.S7->setText("0");
    EXPECT_EQ(f.ui().page.S7->value(), 0);
    EXPECT_EQ(m_desktop.messages.back(), "The page width and height must be 1 mm or more");
    EXPECT_FALSE(f.layout().usable);
}

TEST_F(WindowTest, FontButtonsWriteTheStatusBarAndTheLayout) {
    TForm1& f = *m_form;
    f.Button2Click();  // cancelled
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(0), "    Font: Arial, 9pt, clWindowText");
    RasterFont red = f.ui().options.textFont;
    red.colour = Colour::fromRgb(255, 0, 0);
    red.setSize(12);
    m_desktop.fontAnswer = red;
    f.Button2Click();
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(0), "    Font: Arial, 12pt, clRed");
    red.colour = Colour::fromRgb(255, 128, 0);
    m_desktop.fontAnswer = red;
    f.Button2Click();
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(0), "    Font: Arial, 12pt, $000080FF");

    // The caption font recalculates even when cancelled, which restarts the run.
    drop({QString::fromStdString(photo("a.jpg", 40, 30)),
          QString::fromStdString(photo("b.jpg", 40, 30))});
    f.ui().page.S4->setValueQuietly(1);
    f.Button10Click();
    EXPECT_EQ(f.counter().next(), 1);
    m_desktop.fontAnswer.reset();
    f.Button11Click();
    EXPECT_EQ(f.counter().next(), 0);
}

TEST_F(WindowTest, FolderDropAddsTheAcceptedFilesOneLevelDeep) {
    for (const char* name : {"a.jpg", "b.JPEG", "c.png", ".e.jpg", "sub/f.jpg"}) {
        fs::create_directories((m_folder / name).parent_path());
        std::ofstream(m_folder / name) << "x";
    }
    drop({QString::fromStdString(m_folder.string())});
    std::vector<std::string> added = m_form->files();
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{(m_folder / "a.jpg").string(),
                                               (m_folder / "b.JPEG").string()}));
    EXPECT_EQ(m_form->ui().page.S6->text(), "2");
    EXPECT_EQ(m_form->ui().page.S5->text(), "1");
    EXPECT_EQ(m_form->ui().preview.Label2->text(), "File: 1/2");

    // Only rejected files: the count stays, so the run counter is not restarted.
    m_form->Button10Click();
    const std::int32_t before = m_form->counter().next();
    drop({QString::fromStdString((m_folder / "c.png").string())});
    EXPECT_EQ(m_form->ui().page.S6->text(), "2");
    EXPECT_EQ(m_form->counter().next(), before);
}

TEST_F(WindowTest, ListEditing) {
    TForm1& f = *m_form;
    for (const char* name : {"P.jpg", "Q.jpg", "R.jpg"}) {
        f.fileList().append({name});
    }
    f.fileList().setCurrentRow(2);
    f.Moveafileup1Click();
    EXPECT_EQ(f.files(), (std::vector<std::string>{"P.jpg", "R.jpg", "Q.jpg"}));
    EXPECT_EQ(f.fileList().currentRow(), 2);
    f.Moveafileup1Click();
    EXPECT_EQ(f.files(), (std::vector<std::string>{"P.jpg", "Q.jpg", "R.jpg"}));
    f.Moveafiledown1Click();  // on the last entry: nothing
    EXPECT_EQ(f.files(), (std::vector<std::string>{"P.jpg", "Q.jpg", "R.jpg"}));

    // Ctrl+A selects the entries only while the list has the focus.
    f.show();
    f.ui().page.Edit1->setFocus();
    QTest::keyClick(f.ui().page.Edit1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(f.fileList().selectedCount() == 0);
    f.ui().list.FilesList->setFocus();
    QTest::keyClick(f.ui().list.FilesList, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.fileList().selectedCount(), 3);
    f.fileList().setSelected(1, false);
    f.Delete1Click();
    EXPECT_EQ(f.files(), (std::vector<std::string>{"Q.jpg"}));
    EXPECT_EQ(f.ui().page.S6->text(), "1");
}

TEST_F(WindowTest, GoComposesIntoThePreviewAndLocksNothingAfterwards) {
    TForm1& f = *m_form;
    f.Button1Click();  // empty list: nothing
    EXPECT_EQ(f.preview(), nullptr);
    std::vector<QString> paths;
    for (int i = 0; i < 7; ++i) {
        paths.push_back(QString::fromStdString(photo("p" + std::to_string(i) + ".jpg", 400, 300)));
    }
    drop(QStringList(paths.begin(), paths.end()));
    f.ui().options.Copyit->setChecked(true);
    f.Button1Click();
    ASSERT_NE(f.preview(), nullptr);
    EXPECT_EQ(f.preview()->width(), 1121);
    EXPECT_EQ(f.MapAreas().size(), 7u);
    EXPECT_EQ(f.ui().preview.Label2->text(), "File: 7/7");
    EXPECT_EQ(f.windowTitle(), "[7] " + paths[6]);
    EXPECT_EQ(m_desktop.copied.size(), 1u);
    EXPECT_EQ(f.counter().next(), 0);
    EXPECT_TRUE(f.ui().run.Button1->isEnabled());
    EXPECT_TRUE(f.ui().page.SpinEdit1->isEnabled());
    EXPECT_TRUE(f.ui().list.FileDrop1->EnableDrop());
    EXPECT_GT(m_desktop.eventRounds, 0);
}

TEST_F(WindowTest, PreviewShowsTurnsAndWritesBackAPhotograph) {
    TForm1& f = *m_form;
    const std::string a = photo("a.jpg", 400, 300);
    const std::string broken = (m_folder / "b.jpg").string();
    std::ofstream(broken) << "damaged";
    drop({QString::fromStdString(a), QString::fromStdString(broken),
          QString::fromStdString(photo("c.jpg", 40, 30))});
    f.fileList().setCurrentRow(0);
    f.FilesListDblClick();
    EXPECT_EQ(f.ui().preview.Label2->text(), "File: 1/3");
    EXPECT_TRUE(f.ui().preview.Button8->isEnabled());
    f.fileList().setCurrentRow(1);
    EXPECT_THROW(f.FilesListDblClick(), Error);
    EXPECT_EQ(f.recordedPath(), a);  // the damaged file changed nothing

    f.Button7Click();
    EXPECT_EQ(f.preview()->width(), 300);
    EXPECT_EQ(f.preview()->height(), 400);
    m_desktop.confirmAnswer = false;
    f.Button8Click();
    EXPECT_EQ(LoadPictureAsBitmap(a)->width(), 400);
    m_desktop.confirmAnswer = true;
    f.Button8Click();
    // The warning names the file; 300 rows cut the last row of blocks, so this one is encoded
    // again, and the warning says so.
    const std::string& warning = m_desktop.confirmations.back();
    EXPECT_EQ(warning.rfind("WARNING: This will overwrite an existing file. Continue?\n\n" + a, 0),
              0u)
        << warning;
    EXPECT_NE(warning.find("cannot be turned without encoding it again"), std::string::npos);
    EXPECT_EQ(LoadPictureAsBitmap(a)->width(), 300);

    // After GO the preview shows a page: the photograph buttons are off and nothing is recorded.
    f.Button1Click();
    EXPECT_FALSE(f.ui().preview.Button8->isEnabled());
    EXPECT_TRUE(f.recordedPath().empty());
    f.Image1DblClick();
    EXPECT_TRUE(f.preview()->empty());
    const auto asked = m_desktop.confirmations.size();
    f.Button8Click();
    EXPECT_EQ(m_desktop.confirmations.size(), asked);
}

TEST_F(WindowTest, SaveWritesThePageAndItsImageMap) {
    TForm1& f = *m_form;
    drop({QString::fromStdString(photo("a.jpg", 400, 300)),
          QString::fromStdString(photo("b.jpg", 300, 400)),
          QString::fromStdString(photo("c.jpg", 200, 200))});
    f.Button1Click();
    f.ui().run.Mapit->setChecked(true);
    const std::string strip = (m_folder / "strip.png").string();
    m_desktop.saveAnswers.push_back({strip, 2});
    m_desktop.saveAnswers.push_back({(m_folder / "strip2.gif").string(), 3});
    f.Button5Click();
    f.Button5Click();
    ASSERT_EQ(m_desktop.saveAsked.size(), 2u);
    EXPECT_EQ(m_desktop.saveAsked[0].title, "Save compiled image");
    EXPECT_EQ(m_desktop.saveAsked[1].initialName, strip);
    EXPECT_EQ(m_desktop.saveAsked[1].initialType, 2);
    std::ifstream in(m_folder / "strip.html", std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(html.begin(), html.end(), '\n'), 7);
    EXPECT_EQ(html.rfind("<img src=\"strip.png\" width=\"1121\" height=\"792\"", 0), 0u);
    EXPECT_EQ(m_desktop.opened, (std::vector<std::string>{(m_folder / "strip.html").string(),
                                                          (m_folder / "strip2.html").string()}));
    EXPECT_TRUE(fs::exists(m_folder / "strip2.gif"));

    // A cancelled dialog writes nothing.
    const auto before = std::distance(fs::directory_iterator(m_folder), fs::directory_iterator());
    f.Button5Click();
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), before);

    // A single photograph in the preview, before any page: the map has four lines.
    TForm1 fresh(m_desktop);
    fresh.ui().list.FileDrop1->HandleDrop({QString::fromStdString(photo("single.jpg", 40, 30))});
    fresh.fileList().setCurrentRow(0);
    fresh.FilesListDblClick();
    fresh.ui().run.Mapit->setChecked(true);
    m_desktop.saveAnswers.push_back({(m_folder / "one.png").string(), 2});
    fresh.Button5Click();
    std::ifstream one(m_folder / "one.html", std::ios::binary);
    const std::string oneMap((std::istreambuf_iterator<char>(one)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(oneMap.begin(), oneMap.end(), '\n'), 4);

    m_desktop.saveAnswers.push_back({(m_folder / "strip.jpeg").string(), 0});
    f.Button5Click();
    EXPECT_TRUE(fs::exists(m_folder / "strip.jpeg"));
    m_desktop.saveAnswers.push_back({(m_folder / "strip.xyz").string(), 0});
    EXPECT_THROW(f.Button5Click(), Error);
    EXPECT_FALSE(fs::exists(m_folder / "strip.html.xyz"));
    EXPECT_FALSE(fs::exists(m_folder / "strip.xyz"));
}

TEST_F(WindowTest, ViewWritesIntoAPrivateFolderAndOpensIt) {
    TForm1& f = *m_form;
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    f.Button1Click();
    f.Button4Click();
    f.Button4Click();
    const std::string expected =
        (m_folder / ("quorlen-" + std::to_string(::getuid())) / "quorlen.jpg").string();
    EXPECT_EQ(m_desktop.opened, (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(fs::status(m_folder / ("quorlen-" + std::to_string(::getuid()))).permissions() &
                  fs::perms::all,
              fs::perms::owner_all);
    EXPECT_EQ(LoadPictureAsBitmap(expected)->width(), 1121);
}

TEST_F(WindowTest, HintsComeFromTheControlOrItsGroup) {
    TForm1& f = *m_form;
    EXPECT_EQ(hintFor(f.ui().options.T1), "Text added to each photo image");
    EXPECT_EQ(hintFor(f.ui().StatusBarGr1),
              "Font, single image size in pixels and page size in mm");
    EXPECT_EQ(hintFor(f.ui().page.SpinEdit1->edit()), "Columns across the page");
    EXPECT_EQ(hintFor(&f), "");
    f.ShowLongHint("Spacer");
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1), "Spacer");
}

TEST_F(WindowTest, LatestAndTheBackgroundBrowseFilter) {
    m_form->LatestClick();
    ASSERT_EQ(m_desktop.opened.size(), 1u);
    EXPECT_EQ(m_desktop.opened[0].rfind("https://", 0), 0u);
    m_desktop.openAnswer = "/pictures/tile.png";
    m_form->ui().options.TileFile->button()->click();
    EXPECT_EQ(m_form->ui().options.TileFile->fileName(), "/pictures/tile.png");
    EXPECT_EQ(m_desktop.openFilter.rfind("All (*.mos;", 0), 0u);
    EXPECT_NE(m_desktop.openFilter.find(";*.gif;*.jpc;"), std::string::npos);
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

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

    // Plain text alone changes nothing.
    m_desktop.clipboardFileList.clear();
    m_desktop.clipboard = {{"text/plain", "z.jpg\r\n"}};
    f.Pastefiles1Click();
    EXPECT_EQ(f.files().size(), 3u);
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

TEST_F(WindowTest, PointerOverControlsShowsTheirHintsDisabledOnesToo) {
    TForm1& f = *m_form;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::mouseMove(f.ui().run.Button1);
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1), "Create/continue photo strip pages");
    ASSERT_FALSE(f.ui().preview.Button6->isEnabled());
    QTest::mouseMove(f.ui().preview.Button6);
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1), "Rotate image left");
    QTest::mouseMove(&f, QPoint(880, 540));  // the bare window
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1), "");
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

// Sets off a command the way a user does: through its button, menu action or list.
void click(QObject* trigger) {
    if (auto* button = qobject_cast<QAbstractButton*>(trigger)) {
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        button->click();
    } else if (auto* action = qobject_cast<QAction*>(trigger)) {
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(trigger)) {
        emit view->doubleClicked(view->currentIndex());
    } else {
        FAIL() << "a command with an unknown kind of trigger";
    }
}

TEST_F(WindowTest, EveryCommandShowsItsFailureInTheErrorBox) {
    TForm1& f = *m_form;
    const std::string a = photo("a.jpg", 40, 30);
    drop({QString::fromStdString(a)});
    auto page = [&] { f.Button1Click(); };
    auto photograph = [&] {
        f.fileList().setCurrentRow(0);
        f.FilesListDblClick();
    };
    struct Case {
        QObject* trigger;
        std::function<void()> setUp;
        std::string failingCall;  // empty: the list's damaged file fails by itself
    };
    const std::vector<Case> failing = {
        {f.ui().run.Button1, [&] { f.ui().options.Copyit->setChecked(true); }, "copyImage"},
        {f.ui().options.Copyit,
         [&] {
             page();
             f.ui().options.Copyit->setChecked(false);
         },
         "copyImage"},
        {f.ui().options.Button2, [] {}, "chooseFont"},
        {f.ui().page.Button11, [] {}, "chooseFont"},
        {f.ui().run.Button4, page, "temporaryFolder"},
        {f.ui().run.Button5, page, "chooseSaveFile"},
        {f.ui().preview.Button8,
         [&] {
             photograph();
             m_desktop.confirmAnswer = true;
         },
         "confirm"},
        {f.ui().options.Latest, [] {}, "openDocument"},
        {f.ui().options.Print1, [] {}, "printPages"},
        {f.ui().list.Copyfiles1, [] {}, "setClipboardFlavours"},
        {f.ui().list.Pastefiles1, [] {}, "clipboardFlavour"},
        {f.ui().options.SaveSettings1, [] {}, "chooseSaveFile"},
        {f.ui().options.LoadSettings1, [] {}, "chooseOpenFile"},
        {f.ui().options.ResetSettings1, [] {}, "screenMetrics"},
        {f.ui().list.FilesList,
         [&] {
             f.fileList().append({(m_folder / "missing.jpg").string()});
             f.fileList().setCurrentRow(f.fileList().count() - 1);
         },
         ""},
    };
    // Commands with nothing that can fail on their own.
    const std::vector<QObject*> cannotFail = {
        f.ui().run.Button3,      f.ui().run.Button9,       f.ui().run.Button10,
        f.ui().preview.Button6,  f.ui().preview.Button7,   f.ui().list.Selectall1,
        f.ui().list.Delete1,     f.ui().list.Moveafileup1, f.ui().list.Moveafiledown1,
        f.ui().list.SortByName1, f.ui().list.SortByDate1,  f.ui().list.SortByFileDate1,
        f.ui().list.Reverse1};

    std::set<QObject*> listed(cannotFail.begin(), cannotFail.end());
    for (const Case& c : failing) {
        listed.insert(c.trigger);
    }
    std::set<QObject*> table;
    for (const CommandRow& row : f.commands().rows()) {
        table.insert(row.trigger);
    }
    EXPECT_EQ(table, listed) << "every command needs a failing set-up or a reason it cannot fail";

    for (const Case& c : failing) {
        c.setUp();
        m_desktop.errors.clear();
        if (!c.failingCall.empty()) {
            m_desktop.failing = {c.failingCall};
        }
        click(c.trigger);
        m_desktop.failing.clear();
        ASSERT_EQ(m_desktop.errors.size(), 1u) << c.failingCall;
        if (!c.failingCall.empty()) {
            EXPECT_EQ(m_desktop.errors[0], "The desktop refused " + c.failingCall);
        }
    }
}

TEST_F(WindowTest, CopyToClipboardCopiesTheShownPictureWhenSwitchedOn) {
    TForm1& f = *m_form;
    f.ui().options.Copyit->click();  // nothing shown yet: nothing to copy
    f.ui().options.Copyit->click();
    EXPECT_TRUE(m_desktop.copied.empty());
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    f.Button1Click();
    f.ui().options.Copyit->click();  // on: the page goes to the clipboard at once
    ASSERT_EQ(m_desktop.copied.size(), 1u);
    EXPECT_EQ(m_desktop.copied[0].width, 1121);
    f.ui().options.Copyit->click();  // off: nothing
    EXPECT_EQ(m_desktop.copied.size(), 1u);
    f.Image1DblClick();
    f.ui().options.Copyit->click();  // an emptied preview is no picture
    EXPECT_EQ(m_desktop.copied.size(), 1u);
}

TEST_F(WindowTest, AnEmptiedPreviewIsNoPictureToSaveOrView) {
    TForm1& f = *m_form;
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    f.Button1Click();
    f.Image1DblClick();
    m_desktop.saveAnswers.push_back({(m_folder / "strip.png").string(), 2});
    f.ui().run.Button5->click();
    f.ui().run.Button4->click();
    f.ui().run.LocView->setChecked(true);
    f.ui().run.Button4->click();
    EXPECT_TRUE(m_desktop.saveAsked.empty());
    EXPECT_TRUE(m_desktop.opened.empty());
    EXPECT_TRUE(m_desktop.errors.empty());
    EXPECT_FALSE(f.viewer()->isVisible());
}

TEST_F(WindowTest, ErrorsAboutAFileNameTheFile) {
    TForm1& f = *m_form;
    const std::string broken = (m_folder / "broken.jpg").string();
    std::ofstream(broken) << "damaged";
    drop({QString::fromStdString(broken)});
    f.fileList().setCurrentRow(0);
    try {
        f.FilesListDblClick();
        FAIL() << "a damaged photograph was shown";
    } catch (const Error& e) {
        // The file first, then the library's own text.
        EXPECT_EQ(std::string(e.what()).rfind(broken + "\n", 0), 0u) << e.what();
        EXPECT_GT(std::string(e.what()).size(), broken.size() + 1);
    }
}

TEST_F(WindowTest, TypingIntoTheLayoutFieldsKeepsTheCaretAndTheUndo) {
    TForm1& f = *m_form;
    f.ui().page.SBtn->click();  // single pages: the cell size is typed
    QLineEdit* cell = f.ui().page.SpinEdit2->edit();
    cell->setFocus();
    cell->setText("200");
    // 200 into 250: delete the middle digit, then type 5 where it was.
    cell->setCursorPosition(2);
    QTest::keyClick(cell, Qt::Key_Backspace);
    QTest::keyClick(cell, Qt::Key_5);
    EXPECT_EQ(cell->text(), "250");
    QTest::keyClick(cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell->text(), "20");
}

TEST_F(WindowTest, TheProgressBarFollowsTheCounterAndIsNeverLeftBusy) {
    TForm1& f = *m_form;
    QProgressBar* bar = f.ui().run.ProgressBar1;
    const auto busy = [bar] { return bar->minimum() == bar->maximum(); };
    f.Button1Click();  // an empty list
    EXPECT_FALSE(busy());
    std::vector<QString> paths;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(QString::fromStdString(photo("p" + std::to_string(i) + ".jpg", 40, 30)));
    }
    drop(QStringList(paths.begin(), paths.end()));
    f.ui().page.S4->setValue(5);  // five photographs a page, as a layout might give
    for (auto step : {&TForm1::Button10Click, &TForm1::Button10Click, &TForm1::Button9Click}) {
        (f.*step)();
        EXPECT_EQ(bar->maximum(), 12);
        EXPECT_EQ(bar->value(), f.counter().next());
    }
    EXPECT_EQ(bar->value(), 5);
    f.Button1Click();
    EXPECT_FALSE(busy());
    EXPECT_EQ(bar->value(), f.counter().next());
}

TEST_F(WindowTest, TheListAnswersTheKeyboard) {
    TForm1& f = *m_form;
    std::vector<QString> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(QString::fromStdString(photo("k" + std::to_string(i) + ".jpg", 40, 30)));
    }
    f.show();
    QApplication::setActiveWindow(&f);  // shortcuts go to the active window only
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    drop(QStringList(paths.begin(), paths.end()));
    QListView* list = f.ui().list.FilesList;
    // The newest entry is in sight.
    const QRect last = list->visualRect(f.fileList().model()->index(39));
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << last.y();

    list->setFocus();
    f.fileList().setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(f.recordedPath(), paths[2].toStdString());

    f.fileList().setCurrentRow(5);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(f.fileList().count(), 39);
    EXPECT_EQ(f.files()[5], paths[6].toStdString());
}

TEST(ViewerTest, AtItsOwnSizeWhereItFitsAndScrollingWhereItDoesNot) {
    TForm2 viewer;
    viewer.setPicture(*CreateBitmap24(300, 200, Colour::fromRgb(1, 2, 3)));
    viewer.show();
    EXPECT_EQ(viewer.size(), QSize(300, 200));
    viewer.hide();

    const QRect area = viewer.screen()->availableGeometry();
    viewer.setPicture(
        *CreateBitmap24(area.width() + 500, area.height() + 400, Colour::fromRgb(1, 2, 3)));
    viewer.show();
    EXPECT_TRUE(area.contains(viewer.frameGeometry())) << viewer.frameGeometry().width();
    const auto* scroll = viewer.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(viewer.windowTitle(), "Quorlen viewer");
}

TEST_F(WindowTest, WritingBackAJpegTurnsItLosslesslyKeepingItsExif) {
    TForm1& f = *m_form;
    const std::string path = (m_folder / "camera.jpg").string();
    const auto original = testing_support::photographWithExif(64, 48, 6);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(original.data()),
               static_cast<std::streamsize>(original.size()));
    drop({QString::fromStdString(path)});
    f.fileList().setCurrentRow(0);
    f.FilesListDblClick();
    EXPECT_EQ(f.preview()->width(), 48);  // stood upright by its orientation
    f.Button7Click();                     // and a quarter turn more
    m_desktop.confirmAnswer = true;
    f.Button8Click();
    EXPECT_EQ(m_desktop.confirmations.back(),
              "WARNING: This will overwrite an existing file. Continue?\n\n" + path);

    const std::vector<std::uint8_t> written = readPictureFile(path);
    EXPECT_EQ(exifOrientation(written), 1);
    EXPECT_EQ(exifDateTaken(written), exifDateTaken(original));
    const std::string camera = "Quorlen Test Camera";
    EXPECT_NE(std::search(written.begin(), written.end(), camera.begin(), camera.end()),
              written.end());
    // The file now shows as the preview did.
    const auto shown = GraphicToBitmap(f.preview());
    const auto reread = readPhotograph(path, {});
    ASSERT_EQ(reread->width(), shown->width());
    ASSERT_EQ(reread->height(), shown->height());
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{60, 2}, std::pair{2, 45}, {60, 45}}) {
        EXPECT_NEAR(reread->pixel(x, y).r, shown->pixel(x, y).r, 8) << x << "," << y;
        EXPECT_NEAR(reread->pixel(x, y).b, shown->pixel(x, y).b, 8) << x << "," << y;
    }
}

TEST_F(WindowTest, ALargerWindowGivesTheListAndThePreviewTheRoom) {
    TForm1& f = *m_form;
    f.show();
    std::map<QWidget*, QRect> designed;
    for (const Unit1Ui::Growth& g : f.ui().growth) {
        EXPECT_EQ(g.widget->geometry(), g.designed);  // the designed size: all in place
        designed[g.widget] = g.designed;
    }
    f.resize(890 + 200, 589 + 150);
    const auto moved = [&](QWidget* w) { return w->geometry().topLeft() - designed[w].topLeft(); };
    const auto grown = [&](QWidget* w) {
        return QPoint(w->width() - designed[w].width(), w->height() - designed[w].height());
    };
    EXPECT_EQ(grown(f.ui().list.FilesList), QPoint(0, 150));
    EXPECT_EQ(grown(f.ui().preview.Panel2), QPoint(200, 150));
    EXPECT_EQ(grown(f.ui().preview.Image1), QPoint(200, 150));
    EXPECT_EQ(moved(f.ui().run.Button1), QPoint(0, 150));
    EXPECT_EQ(moved(f.ui().run.ProgressBar1), QPoint(0, 150));
    EXPECT_EQ(moved(f.ui().preview.Button7), QPoint(200, 75));
    EXPECT_EQ(moved(f.ui().options.Latest),
              QPoint(200, 0));  // within the options panel, moved down
    EXPECT_EQ(f.ui().StatusBarGr1->geometry().bottom(), 589 + 150 - 1);
    f.resize(890, 589);
    for (const Unit1Ui::Growth& g : f.ui().growth) {
        EXPECT_EQ(g.widget->geometry(), g.designed);
    }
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
        f.resize(890, 589 + extra);
        QApplication::processEvents();
        const int row = f.ui().list.FilesList->sizeHintForRow(0);
        ASSERT_GT(row, 0);
        EXPECT_EQ(f.ui().list.FilesList->viewport()->height() % row, 0) << extra;
    }
}

TEST_F(WindowTest, TextsTooLongForTheirPlaceAreShortenedWithTheWholeTextAtHand) {
    TForm1& f = *m_form;
    f.show();
    // The border colour's picker is narrow: its name is shortened, never cut mid-letter; the
    // wider background picker shows it whole.
    const QString shown = f.ui().options.BordColor->shownText();
    EXPECT_TRUE(shown == "Custom" ||
                (shown.endsWith(QChar(0x2026)) && QString("Custom").startsWith(shown.chopped(1))))
        << shown.toStdString();
    EXPECT_EQ(f.ui().options.BackColor->shownText(), f.ui().options.BackColor->currentText());
    // A hint longer than its panel: shortened, whole in the tooltip and to whoever asks.
    const QString hint(200, QChar('x'));
    f.ShowLongHint(hint);
    QLabel* panel = f.ui().StatusBarGr1->panel(1);
    EXPECT_LT(panel->text().size(), hint.size());
    EXPECT_EQ(panel->toolTip(), hint);
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1), hint);
    // The size panel grows for a long size rather than cut it.
    f.ui().StatusBarGr1->setPanelText(2, " Size: 16061pix x 16061pix");
    EXPECT_GE(f.ui().StatusBarGr1->panel(2)->width(),
              f.ui().StatusBarGr1->panel(2)->sizeHint().width());
}

TEST_F(WindowTest, APaperFromTheListFillsTheCustomPage) {
    TForm1& f = *m_form;
    const QList<QAction*> papers = f.ui().page.PaperButton->menu()->actions();
    const auto a4Landscape = std::find_if(papers.begin(), papers.end(), [](QAction* a) {
        return a->text() == "A4 landscape (297 x 210 mm)";
    });
    ASSERT_NE(a4Landscape, papers.end());
    (*a4Landscape)->trigger();
    EXPECT_TRUE(f.ui().page.ZBtn->isChecked());
    EXPECT_EQ(f.ui().page.S7->value(), 297);
    EXPECT_EQ(f.ui().page.S8->value(), 210);
    // The layout follows: the page of a custom 297 x 210 mm.
    const SizePair expected = MmToPixels(297, 210, m_desktop.screenMetrics());
    EXPECT_EQ(f.layout().PageWidthPx, expected.width);
    EXPECT_EQ(f.layout().PageHeightPx, expected.height);
}

TEST_F(WindowTest, AResolutionForPrintMakesAndSavesPagesOfThatResolution) {
    TForm1& f = *m_form;
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    f.ui().options.Resolution->setCurrentIndex(f.ui().options.Resolution->findData(300));
    EXPECT_EQ(f.layout().PageWidthPx, 3508);  // A4 landscape at 300 dots per inch
    EXPECT_EQ(f.layout().PageHeightPx, 2480);
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(3), " Size: 297mm x 210mm");
    f.Button1Click();
    ASSERT_NE(f.preview(), nullptr);
    EXPECT_EQ(f.preview()->width(), 3508);
    const std::string saved = (m_folder / "print.png").string();
    m_desktop.saveAnswers.push_back({saved, 2});
    f.Button5Click();
    const std::string png = testing_support::readFile(saved);
    EXPECT_NE(png.find("pHYs"), std::string::npos);  // the page says it is for 300 dpi
    EXPECT_EQ(readSettings(f.ui()).resolution, 300);

    f.ui().options.Resolution->setCurrentIndex(0);  // the screen again
    EXPECT_EQ(f.layout().Resolution, 0);
    EXPECT_EQ(f.layout().PageWidthPx, MmToPixels(297, 210, m_desktop.screenMetrics()).width);
}

TEST_F(WindowTest, PrintComposesEveryPageOfTheRunOneAtATime) {
    TForm1& f = *m_form;
    dropPhotos(20);
    f.ui().options.Resolution->setCurrentIndex(f.ui().options.Resolution->findData(150));
    f.ui().page.AddCap->setChecked(true);
    f.ui().page.Edit1->setText("Holiday");
    f.Button1Click();  // the window's run moves on a page
    const int next = f.counter().next();
    f.ui().options.Print1->click();
    // Fifteen photographs a page: two pages, each the layout's size at 150 dots per inch.
    ASSERT_EQ(m_desktop.printed.size(), 2u);
    for (const SizePair& page : m_desktop.printed) {
        EXPECT_EQ(page.width, f.layout().PageWidthPx);
        EXPECT_EQ(page.height, f.layout().PageHeightPx);
    }
    EXPECT_EQ(m_desktop.printTitle, "Holiday");
    EXPECT_TRUE(m_desktop.printLandscape);  // A4 landscape pages, landscape paper
    EXPECT_EQ(f.counter().next(), next);    // the window's run is left where it was
    EXPECT_TRUE(m_desktop.errors.empty());
    // Without a caption the printout is titled as the PDF is: by the photographs' folder.
    f.ui().page.AddCap->setChecked(false);
    f.ui().options.Print1->click();
    EXPECT_EQ(m_desktop.printTitle, m_folder.filename().string());
}

TEST_F(WindowTest, SaveAsPdfWritesEveryPageOfTheRunWithItsLinks) {
    TForm1& f = *m_form;
    dropPhotos(20);
    f.ui().options.Resolution->setCurrentIndex(f.ui().options.Resolution->findData(150));
    f.Button1Click();
    const std::string pdf = (m_folder / "sheets.pdf").string();
    m_desktop.saveAnswers.push_back({pdf, 5});
    f.Button5Click();
    ASSERT_EQ(m_desktop.saveAsked.size(), 1u);
    EXPECT_NE(m_desktop.saveAsked[0].filter.find("|PDF document (*.pdf)|*.pdf"), std::string::npos);
    const std::string bytes = testing_support::readFile(pdf);
    const auto count = [&bytes](const std::string& what) {
        std::size_t n = 0;
        for (auto at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("/Type /Page %"), 2u);  // fifteen photographs a page
    EXPECT_EQ(count("/Subtype /Link"), 20u);
    EXPECT_EQ(count("/Filter /DCTDecode"), 2u);  // each page one JPEG picture
    EXPECT_EQ(count("/URI (file://"), 20u);
    // Relative links, for sheets shared with the photographs beside them.
    f.ui().options.RelativeLinks->setChecked(true);
    m_desktop.saveAnswers.push_back({pdf, 5});
    f.Button5Click();
    const std::string shared = testing_support::readFile(pdf);
    EXPECT_NE(shared.find("/URI (p0.jpg)"), std::string::npos);
    EXPECT_EQ(shared.find("/URI (file://"), std::string::npos);
    // The dialog reopens on the PDF.
    m_desktop.saveAnswers.clear();
    f.Button5Click();
    EXPECT_EQ(m_desktop.saveAsked.back().initialName, pdf);
    EXPECT_EQ(m_desktop.saveAsked.back().initialType, 5);
}

TEST(PrintTest, EveryPageGoesToThePrinterFittedToItsArea) {
    testing_support::TempFolder temp;
    const std::string file = (temp.path() / "printed.pdf").string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    int asked = 0;
    printPagesTo(printer, 0, 2, [&](int page) {
        ++asked;
        return CreateBitmap24(300 + 100 * page, 200, Colour::fromRgb(200, 40, 40));
    });
    EXPECT_EQ(asked, 3);
    const std::string pdf = testing_support::readFile(file);
    std::size_t pages = 0;
    for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos;
         at = pdf.find("/Type /Page\n", at + 1)) {
        ++pages;
    }
    EXPECT_EQ(pages, 3u);
}

TEST(DesktopHelpers, ANameWithoutExtensionTakesTheChosenTypes) {
    const std::vector<std::string> filters = dialogFilters(saveFilterText());
    std::vector<std::string> suffixes;
    for (const std::string& filter : filters) {
        suffixes.push_back(filterSuffix(filter));
    }
    EXPECT_EQ(suffixes, (std::vector<std::string>{"jpg", "jp2", "png", "gif", "bmp"}));
    EXPECT_EQ(filterSuffix("Settings (*.quorlen)"), "quorlen");
    EXPECT_EQ(filterSuffix("All files (*)"), "");
}

TEST(DesktopHelpers, AFaceShownThroughItsSubstituteKeepsItsName) {
    const struct {
        const char* shown;
        const char* chosen;
        const char* kept;
    } cases[] = {
        {"Liberation Sans", "Liberation Sans", "Arial"},      // OK without changes
        {"Liberation Sans", "DejaVu Serif", "DejaVu Serif"},  // another face picked
        {"Arial", "Arial", "Arial"},                          // the face itself installed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chosenFace("Arial", c.shown, c.chosen), c.kept) << c.chosen;
    }
}

TEST_F(WindowTest, SettingsAreReadFromAndWrittenToTheControlsInOnePlaceEach) {
    TForm1& f = *m_form;
    const StripSettings defaults = readSettings(f.ui());
    EXPECT_EQ(defaults.mode, PageMode::A4Landscape);
    EXPECT_EQ(defaults.columnsText, "5");
    EXPECT_EQ(defaults.cellText, "224");
    EXPECT_EQ(defaults.filter, kDefaultFilter);
    EXPECT_EQ(defaults.textFont, defaultTextFont());
    EXPECT_TRUE(defaults.upright);

    const StripSettings s = testing_support::everySettingChanged();
    const std::int32_t cellBefore = f.layout().CellSize;
    writeSettings(f.ui(), s);
    EXPECT_EQ(f.layout().CellSize, cellBefore) << "writing the controls recalculates nothing";
    EXPECT_TRUE(m_desktop.messages.empty());

    const StripSettings back = readSettings(f.ui());
    EXPECT_EQ(settingValues(back), settingValues(s));
    EXPECT_EQ(back.textFont, s.textFont);
    EXPECT_EQ(back.captionFont, s.captionFont);

    // The next calculation works from what the controls now show: a custom page of 150 x 100 mm.
    f.SpinEdit1Change();
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(3), " Size: 150mm x 100mm");
    EXPECT_EQ(f.layout().ColumnCount, 3);
}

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

    list.drop({QString::fromStdString(temp.path().string())});
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(counts, std::vector<int>{2});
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
    EXPECT_EQ(desktop.clipboard["text/plain"], "Q\r\nP\r\n");
    list.deleteSelected();
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(counts.back(), 2);
    const auto writes = counts.size();
    list.deleteSelected();  // nothing selected: the count is not written
    EXPECT_EQ(counts.size(), writes);

    list.paste();  // the private block copied above
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.files()[2], "Q");
    list.selectAll();
    EXPECT_EQ(list.selectedCount(), 4);

    // A failing paste still writes the count of what is there.
    desktop.clipboard.clear();
    desktop.failing = {"clipboardFiles"};
    const auto before = counts.size();
    EXPECT_THROW(list.paste(), Error);
    EXPECT_EQ(counts.size(), before + 1);
    EXPECT_EQ(counts.back(), 4);
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

TEST_F(WindowTest, PlainBordersTakeTheDesktopsColourAsTheSwatchShowsIt) {
    TForm1& f = *m_form;
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    f.ui().options.PBorder->setChecked(true);  // its colour is clHotLight by default
    f.Button1Click();
    ASSERT_NE(f.preview(), nullptr);
    int left = 0, top = 0;
    ASSERT_EQ(
        std::sscanf(f.MapAreas().at(0).c_str(), "<area shape=\"rect\" coords=\"%d,%d", &left, &top),
        2);
    EXPECT_EQ(f.preview()->pixel(left, top), testing_support::ThemedColours::kHotLight);
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

TEST_F(WindowTest, PreviewTurnsPhotographsUprightUnlessSwitchedOff) {
    TForm1& f = *m_form;
    const fs::path sideways = m_folder / "sideways.jpg";
    fs::copy_file(testing_support::dataPath("formats/orientation-6.jpg"), sideways);
    drop({QString::fromStdString(sideways.string())});
    ASSERT_TRUE(f.ui().options.Upright->isChecked());
    f.fileList().setCurrentRow(0);
    f.FilesListDblClick();
    EXPECT_EQ(f.preview()->width(), 32);
    f.ui().options.Upright->setChecked(false);
    f.FilesListDblClick();
    EXPECT_EQ(f.preview()->width(), 20);
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

TEST_F(WindowTest, StartsWithThePhotographsAndFoldersItIsOpenedWith) {
    TForm1& f = *m_form;
    const std::string a = photo("a.jpg", 40, 30);
    const std::string b = photo("b.jpg", 40, 30);
    fs::create_directory(m_folder / "album");
    std::ofstream(m_folder / "album" / "c.jpg") << "x";
    std::ofstream(m_folder / "album" / "notes.txt") << "x";
    // A relative name, as a shell passes it, enters the list as a full path.
    const fs::path before = fs::current_path();
    fs::current_path(m_folder);
    f.openPaths({QStringLiteral("a.jpg"), QString::fromStdString(b), QStringLiteral("album")});
    fs::current_path(before);
    EXPECT_EQ(f.files(), (std::vector<std::string>{a, b, (m_folder / "album" / "c.jpg").string()}));
    EXPECT_EQ(f.ui().page.S6->text(), "3");
    EXPECT_FALSE(f.windowIcon().isNull());
    EXPECT_FALSE(f.viewer()->windowIcon().availableSizes().isEmpty());
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

TEST_F(WindowTest, SettingsAreKeptFromOneRunToTheNextAndCanBeReset) {
    TForm1& f = *m_form;
    f.ui().page.PBtn->setChecked(true);
    f.ui().page.SpinEdit1->setValue(4);
    f.ui().options.Sharpit->setChecked(true);
    f.ui().options.T2->setChecked(true);
    f.ui().options.Upright->setChecked(false);
    f.ui().page.Edit1->setText("Kept");
    m_desktop.saveAnswers.push_back({(m_folder / "page.png").string(), 2});
    drop({QString::fromStdString(photo("a.jpg", 40, 30))});
    f.Button1Click();
    f.Button5Click();
    f.close();
    ASSERT_FALSE(m_desktop.stored.empty());

    TForm1 next(m_desktop);
    EXPECT_TRUE(next.ui().page.PBtn->isChecked());
    EXPECT_EQ(next.ui().page.SpinEdit1->text(), "4");
    EXPECT_TRUE(next.ui().options.Sharpit->isChecked());
    EXPECT_TRUE(next.ui().options.T2->isChecked());
    EXPECT_FALSE(next.ui().options.Upright->isChecked());
    EXPECT_EQ(next.ui().page.Edit1->text(), "Kept");
    EXPECT_EQ(next.layout().ColumnCount, 4);  // the layout ran with what was restored
    next.Button1Click();                      // nothing to compose: the list is not kept
    m_desktop.saveAnswers.clear();
    next.fileList().append({(m_folder / "a.jpg").string()});
    next.Button1Click();
    next.Button5Click();  // cancelled, but it asked with the name and type last written
    EXPECT_EQ(m_desktop.saveAsked.back().initialName, (m_folder / "page.png").string());
    EXPECT_EQ(m_desktop.saveAsked.back().initialType, 2);

    next.resetSettings();
    EXPECT_TRUE(next.ui().page.LBtn->isChecked());
    EXPECT_EQ(next.ui().page.SpinEdit1->text(), "5");
    EXPECT_FALSE(next.ui().options.Sharpit->isChecked());
    EXPECT_TRUE(next.ui().options.Upright->isChecked());
    EXPECT_EQ(next.ui().page.Edit1->text(), "Quorlen");
}

// The save dialog's type is kept by its extension, so that a PDF (after the picture types) is
// the type the next run's dialog opens on; an index kept by an older version still counts.
TEST_F(WindowTest, TheSaveTypeIsKeptByItsExtension) {
    TForm1& f = *m_form;
    dropPhotos(1);
    f.Button1Click();
    const std::string pdf = (m_folder / "sheets.pdf").string();
    m_desktop.saveAnswers.push_back({pdf, 5});
    f.Button5Click();
    f.close();
    const auto kept = std::find_if(m_desktop.stored.begin(), m_desktop.stored.end(),
                                   [](const auto& v) { return v.first == "last-save-type"; });
    ASSERT_NE(kept, m_desktop.stored.end());
    EXPECT_EQ(kept->second, "pdf");

    const struct {
        const char* kept;
        int type;
    } cases[] = {
        {"pdf", 5}, {"png", 2},  {"BMP", 4},  // by extension
        {"3", 3},   {"0", 0},    {"4", 4},    // an older version's index
        {"9", 0},   {"tiff", 0}, {"", 0},     // nothing the dialog has: its first type
    };
    for (const auto& c : cases) {
        m_desktop.stored = {{"last-save-name", pdf}, {"last-save-type", c.kept}};
        TForm1 next(m_desktop);
        next.fileList().append({(m_folder / "p0.jpg").string()});
        next.Button1Click();
        next.Button5Click();  // cancelled: only the dialog's opening choice is looked at
        EXPECT_EQ(m_desktop.saveAsked.back().initialName, pdf) << c.kept;
        EXPECT_EQ(m_desktop.saveAsked.back().initialType, c.type) << c.kept;
    }
}

TEST_F(WindowTest, DamagedKeptSettingsFallBackValueByValue) {
    m_desktop.stored = {{"page", "a4-portrait"}, {"columns", "many"}, {"spacer", "99"},
                        {"sharpen", "yes"},      {"no-such", "x"},    {"last-save-type", "9"}};
    TForm1 f(m_desktop);
    EXPECT_TRUE(f.ui().page.PBtn->isChecked());
    EXPECT_EQ(f.ui().page.SpinEdit1->text(), "5");
    EXPECT_EQ(f.ui().page.SpinEdit3->text(), "6");
    EXPECT_TRUE(f.ui().options.Sharpit->isChecked());
    EXPECT_TRUE(m_desktop.errors.empty());
}

TEST_F(WindowTest, PresetFilesAreSavedAndLoaded) {
    TForm1& f = *m_form;
    f.ui().page.ZBtn->setChecked(true);
    f.ui().page.S7->setText("150");
    f.ui().options.RBorder->setChecked(true);
    const std::string preset = (m_folder / "weekly.quorlen").string();
    m_desktop.saveAnswers.push_back({preset, 0});
    f.ui().options.SaveSettings1->trigger();
    EXPECT_EQ(m_desktop.saveAsked.back().filter, "Quorlen settings (*.quorlen)|*.quorlen");
    const std::string text = testing_support::readFile(preset);
    EXPECT_NE(text.find("\npage=custom\n"), std::string::npos);
    EXPECT_NE(text.find("\nborder=raised\n"), std::string::npos);

    f.resetSettings();
    EXPECT_TRUE(f.ui().page.LBtn->isChecked());
    m_desktop.openAnswer = preset;
    f.loadSettings();
    EXPECT_TRUE(f.ui().page.ZBtn->isChecked());
    EXPECT_EQ(f.ui().page.S7->text(), "150");
    EXPECT_TRUE(f.ui().options.RBorder->isChecked());

    // A bad value names itself and changes nothing.
    testing_support::writeFile(preset, "[Quorlen]\ncolumns=2\nborder=wavy\n");
    m_desktop.errors.clear();
    f.ui().options.LoadSettings1->trigger();
    EXPECT_EQ(m_desktop.errors, std::vector<std::string>{"Bad value \"wavy\" for setting border"});
    EXPECT_TRUE(f.ui().options.RBorder->isChecked());
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

TEST_F(WindowTest, ListMenuSortsByDateTakenAndTurnsTheListRound) {
    TForm1& f = *m_form;
    std::vector<std::string> names;
    for (const char* fixture : {"date-a.jpg", "date-b.jpg", "date-c.jpg"}) {
        const fs::path to = m_folder / (std::string("x-") + fixture);
        fs::copy_file(testing_support::dataPath(std::string("formats/") + fixture), to);
        names.push_back(to.string());
    }
    f.fileList().append(names);
    f.ui().list.SortByDate1->trigger();
    // Dates are read in the background; the list stays usable and is sorted when they are in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().sorting(); }, 10000));
    EXPECT_EQ(f.files(), (std::vector<std::string>{names[2], names[1], names[0]}));
    // A list that changes while a sort runs is sorted as it then is.
    f.ui().list.SortByFileDate1->trigger();
    const std::string later = photo("later.jpg", 40, 30);
    f.fileList().append({later});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().sorting(); }, 10000));
    ASSERT_EQ(f.files().size(), 4u);
    EXPECT_EQ(f.files().back(), later);
    f.ui().list.SortByDate1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().sorting(); }, 10000));
    EXPECT_EQ(f.files(), (std::vector<std::string>{names[2], names[1], names[0], later}));
    f.fileList().setSelected(3, true);
    f.fileList().deleteSelected();
    f.ui().list.Reverse1->trigger();
    EXPECT_EQ(f.files(), names);
    f.ui().list.SortByName1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fileList().sorting(); }, 10000));
    EXPECT_EQ(f.files(), names);
    EXPECT_TRUE(m_desktop.errors.empty());
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

// What quorlen-cli compose --settings does with a preset: the settings over the defaults, the
// page measured at 96 pixels an inch, the desktop's classic colours.
std::unique_ptr<Raster> composeLikeTheCommandLine(const std::string& preset,
                                                  const std::vector<std::string>& files) {
    const StripSettings settings = applySettingValues(
        parsePresetText(testing_support::readFile(preset)), StripSettings{}, BadValue::Refuse);
    const ScreenMetrics screen{9600, 9600, 2540.0, 2540.0};
    const LayoutResult layout =
        SpinEdit1Change(settings.layoutInput(static_cast<std::int32_t>(files.size()), screen));
    RunCounter counter;
    ComposeObserver quiet;
    auto page = ComposePage(layout.derived, PageLook{settings}, files, counter,
                            "Created with QUORLEN", quiet);
    return page ? std::move(page->page) : nullptr;
}

TEST_F(WindowTest, APresetSavedInTheWindowGivesTheCommandLineTheSamePage) {
    TForm1& f = *m_form;
    drop({QString::fromStdString(photo("a.jpg", 400, 300)),
          QString::fromStdString(photo("b.jpg", 300, 400)),
          QString::fromStdString(photo("c.jpg", 200, 200))});
    f.ui().page.SpinEdit1->setValue(4);
    f.ui().options.RBorder->setChecked(true);
    f.ui().options.T2->setChecked(true);
    f.ui().page.AddCap->setChecked(true);
    f.ui().page.Edit1->setText("Weekly sheet");
    f.ui().options.PageNum->setChecked(true);
    f.ui().options.Filters->setCurrentIndex(5);
    f.ui().options.BackColor->setColour(Colour::fromRgb(240, 230, 210));
    const std::string preset = (m_folder / "weekly.quorlen").string();
    m_desktop.saveAnswers.push_back({preset, 0});
    f.ui().options.SaveSettings1->trigger();
    f.Button1Click();
    ASSERT_NE(f.preview(), nullptr);

    const auto page = composeLikeTheCommandLine(preset, f.files());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->width(), f.preview()->width());
    ASSERT_EQ(page->height(), f.preview()->height());
    for (std::int32_t y = 0; y < page->height(); ++y) {
        ASSERT_EQ(0, std::memcmp(page->scanLine(y), f.preview()->scanLine(y),
                                 3 * static_cast<std::size_t>(page->width())))
            << "row " << y;
    }
}

}  // namespace
}  // namespace quorlen
