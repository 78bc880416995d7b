// The preview: pages and photographs shown, turned, written back, viewed, saved, copied.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Unit2.h"
#include "picturefiles/exif_jpeg.h"
#include "picturefiles/loader.h"
#include "picturefiles/photograph.h"
#include "picturefiles/test_paths.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "temp_folder.h"
#include "window_fixture.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using testing_support::WindowTest;

// Walks one photograph through showing, turning, a refused and an accepted write-back, and then a
// page. The steps depend on each other: the write-back acts on the recorded path, so the failed
// showing of the second file must leave the first one recorded for the turn that follows.
TEST_F(WindowTest, PreviewShowsTurnsAndWritesBackAPhotograph) {
    TForm1& f = *m_form;
    const std::string a = photo("a.jpg", 400, 300);
    const std::string broken = (m_folder / "b.jpg").string();
    std::ofstream(broken) << "damaged";
    // The drop takes the damaged b.jpg as well, which is why the label counts 1/3: its contents
    // matter only when it is shown.
    drop({QString::fromStdString(a), QString::fromStdString(broken),
          QString::fromStdString(photo("c.jpg", 40, 30))});
    f.fileList().setCurrentRow(0);
    f.FilesListDblClick();
    EXPECT_EQ(f.ui().preview.Label2->text(), "File: 1/3");
    EXPECT_TRUE(f.ui().preview.Button8->isEnabled());
    f.fileList().setCurrentRow(1);
    // The handler is called directly so that its Error reaches the test. The same failure through
    // a button's click is collected in m_desktop.errors instead, as the write-back test below
    // expects.
    EXPECT_THROW(f.FilesListDblClick(), Error);
    EXPECT_EQ(f.recordedPath(), a);  // the damaged file changed nothing

    // The turn changes the preview alone, from 400 x 300 to 300 x 400. The file keeps its width of
    // 400 through the declined warning and becomes 300 wide only once the warning is accepted.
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
    // rfind with position 0 matches only at the very start, so this is a "begins with" test; what
    // follows the path is checked separately below.
    EXPECT_EQ(warning.rfind("WARNING: This will overwrite an existing file. Continue?\n\n" + a, 0),
              0u)
        << warning;
    // JPEG blocks are 8 or 16 pixels high: 300 = 37 x 8 + 4 leaves a part block at the edge, which
    // cannot be moved whole to another side.
    EXPECT_NE(warning.find("cannot be turned without encoding it again"), std::string::npos);
    EXPECT_EQ(LoadPictureAsBitmap(a)->width(), 300);

    // After GO the preview shows a page: the photograph buttons are off and nothing is recorded.
    f.Button1Click();
    EXPECT_FALSE(f.ui().preview.Button8->isEnabled());
    EXPECT_TRUE(f.recordedPath().empty());
    f.Image1DblClick();
    EXPECT_TRUE(f.preview()->empty());
    // Earlier steps have already filled the list of confirmations, so the count is compared before
    // and after instead of expecting an empty list.
    const auto asked = m_desktop.confirmations.size();
    f.Button8Click();
    EXPECT_EQ(m_desktop.confirmations.size(), asked);
}

// A photograph the writer cannot write back is refused at once, before the warning asks
// anything; the file stays as it was.
TEST_F(WindowTest, WritingBackWhatCannotBeWrittenIsRefusedBeforeAsking) {
    // Each fixture is copied under a new name. The extension appears in the message just as the
    // name spells it, so the first case expects ".CR3" in capitals.
    const struct {
        const char* fixture;
        const char* name;
    } cases[] = {
        {"formats/cut-raw-data.cr3", "IMG_0001.CR3"},
        {"formats/fixture.webp", "holiday.webp"},
        {"formats/fixture.heic", "phone.heic"},
    };
    TForm1& f = *m_form;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_folder / c.name;
        fs::copy_file(testing_support::dataPath(c.fixture), path);
        const std::string before = testing_support::readFile(path);
        f.fileList().append({path.string()});
        // The list grows by one with each case and append puts the new file last, so its row is
        // the size less 1: 0, 1, then 2.
        f.fileList().setCurrentRow(static_cast<int>(f.files().size()) - 1);
        f.FilesListDblClick();
        ASSERT_EQ(f.recordedPath(), path.string());
        // The buttons are clicked, not their handlers called, so that the refusal lands in
        // m_desktop.errors. The answer is set to yes beforehand: a warning asked by mistake would
        // let the write go ahead, and the byte comparison below would catch it.
        f.ui().preview.Button7->click();
        m_desktop.confirmAnswer = true;
        m_desktop.errors.clear();
        f.ui().preview.Button8->click();
        // The confirmations are not cleared between cases, so none may be asked in the whole loop.
        // The front() of the message is evaluated only when the expectation fails, and then the
        // list has an entry.
        EXPECT_TRUE(m_desktop.confirmations.empty()) << m_desktop.confirmations.front();
        ASSERT_EQ(m_desktop.errors.size(), 1u);
        const std::string extension = path.extension().string();
        EXPECT_EQ(m_desktop.errors.front(),
                  path.string() + "\nThis photograph cannot be written back: " + extension +
                      " files can be shown but not written.");
        EXPECT_EQ(testing_support::readFile(path), before);
        EXPECT_EQ(f.recordedPath(), path.string());
    }
}

TEST_F(WindowTest, PreviewTurnsPhotographsUprightUnlessSwitchedOff) {
    TForm1& f = *m_form;
    const fs::path sideways = m_folder / "sideways.jpg";
    fs::copy_file(testing_support::dataPath("formats/orientation-6.jpg"), sideways);
    drop({QString::fromStdString(sideways.string())});
    ASSERT_TRUE(f.ui().options.Upright->isChecked());
    f.fileList().setCurrentRow(0);
    f.FilesListDblClick();
    // Orientation 6 asks for a quarter turn, which swaps the sides: the 20 x 32 pixels of the file
    // stand 32 wide, and 20 wide again once the switch is off.
    EXPECT_EQ(f.preview()->width(), 32);
    f.ui().options.Upright->setChecked(false);
    f.FilesListDblClick();
    EXPECT_EQ(f.preview()->width(), 20);
}

TEST_F(WindowTest, ErrorsAboutAFileNameTheFile) {
    TForm1& f = *m_form;
    const std::string broken = (m_folder / "broken.jpg").string();
    std::ofstream(broken) << "damaged";
    drop({QString::fromStdString(broken)});
    f.fileList().setCurrentRow(0);
    // A try block takes the place of EXPECT_THROW because the text of the error is examined. FAIL
    // leaves the test if nothing is thrown.
    try {
        f.FilesListDblClick();
        FAIL() << "a damaged photograph was shown";
    } catch (const Error& e) {
        // The file first, then the library's own text.
        EXPECT_EQ(std::string(e.what()).rfind(broken + "\n", 0), 0u) << e.what();
        // The 1 counts the line break after the path, so the error must carry some text of its own
        // beyond the file's name.
        EXPECT_GT(std::string(e.what()).size(), broken.size() + 1);
    }
}

// The sides go 64 x 48 as stored, 48 x 64 upright, and 64 x 48 after the further turn. Both are
// multiples of 16, so whole blocks can be moved without encoding again, and the warning must end
// at the path with no sentence about encoding.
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
    // The written pixels already stand as shown, so the orientation has to become 1. Left at 6, it
    // would make a reader turn them a second time.
    EXPECT_EQ(exifOrientation(written), 1);
    EXPECT_EQ(exifDateTaken(written), exifDateTaken(original));
    const std::string camera = "Quorlen Test Camera";
    // The camera's name is sought as raw bytes anywhere in the file, which shows that EXIF text
    // besides the date came through the write.
    EXPECT_NE(std::search(written.begin(), written.end(), camera.begin(), camera.end()),
              written.end());
    // The file now shows as the preview did.
    const auto shown = GraphicToBitmap(f.preview());
    const auto reread = readPhotograph(path, {});
    ASSERT_EQ(reread->width(), shown->width());
    ASSERT_EQ(reread->height(), shown->height());
    // Points near the four corners of the 64 x 48 picture tell a wrong turn or a mirrored result
    // from the right one. The tolerance of 8 allows for small differences in decoded JPEG colours.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{60, 2}, std::pair{2, 45}, {60, 45}}) {
        EXPECT_NEAR(reread->pixel(x, y).r, shown->pixel(x, y).r, 8) << x << "," << y;
        EXPECT_NEAR(reread->pixel(x, y).b, shown->pixel(x, y).b, 8) << x << "," << y;
    }
}

// The photograph in the file, upright by its orientation, as its width and its top-left colour.
std::pair<std::int32_t, Rgb> standing(const std::string& path) {
    // This reads the file afresh, independently of the window, so that the tests compare what is
    // on disk with the preview.
    const auto photo = readPhotograph(path, {});
    return {photo->width(), photo->pixel(2, 2)};
}

// Guards the count of turns still to be written. After each write it must start from zero, or the
// next write would repeat turns that the file already has.
TEST_F(WindowTest, AFileWrittenBackStandsAsThePreviewShowsItAndIsNotTurnedAgain) {
    TForm1& f = *m_form;
    m_desktop.confirmAnswer = true;
    const std::string path = (m_folder / "camera.jpg").string();
    const auto original = testing_support::photographWithExif(64, 48, 6);
    const auto show = [&] {
        drop({QString::fromStdString(path)});
        // The second call drops a path that is already listed, so the last row is the one to show,
        // whatever the list held before.
        f.fileList().setCurrentRow(f.fileList().count() - 1);
        f.FilesListDblClick();
    };
    // Width and corner are both needed: the width changes with a quarter turn but not with a half
    // turn, which only the corner's colour can reveal.
    const auto expectFileAsShown = [&](const char* when) {
        const auto shown = GraphicToBitmap(f.preview());
        const auto [width, corner] = standing(path);
        EXPECT_EQ(width, shown->width()) << when;
        EXPECT_NEAR(corner.b, shown->pixel(2, 2).b, 8) << when;
        EXPECT_NEAR(corner.r, shown->pixel(2, 2).r, 8) << when;
    };
    // Written back twice without a turn between: the second write turns nothing.
    testing_support::writeFile(path, std::string(original.begin(), original.end()));
    show();
    f.Button7Click();
    f.Button8Click();
    expectFileAsShown("after the first write-back");
    // The first write leaves the file 64 wide. Were the same quarter turn applied again, it would
    // be 48 wide while the preview still shows 64.
    f.Button8Click();
    expectFileAsShown("after the second write-back");
    // Turn, write, turn, write: each write turns by what was asked since the last.
    testing_support::writeFile(path, std::string(original.begin(), original.end()));
    show();
    f.Button7Click();
    f.Button8Click();
    expectFileAsShown("after turn and write");
    // Two quarter turns go from 64 wide to 48 and back to 64, so here the corner's colour is what
    // proves that the half turn was written.
    f.Button6Click();
    f.Button6Click();
    f.Button8Click();
    expectFileAsShown("after two turns back and write");
}

TEST_F(WindowTest, SwitchingUprightShowsThePhotographAgainAndClearingDisablesTheTurns) {
    TForm1& f = *m_form;
    const std::string path = (m_folder / "camera.jpg").string();
    const auto original = testing_support::photographWithExif(64, 48, 6);
    testing_support::writeFile(path, std::string(original.begin(), original.end()));
    drop({QString::fromStdString(path)});
    f.fileList().setCurrentRow(0);
    f.FilesListDblClick();
    EXPECT_EQ(f.preview()->width(), 48);
    f.ui().options.Upright->setChecked(false);
    // No double click comes between: changing the switch alone shows the recorded photograph
    // again.
    EXPECT_EQ(f.preview()->width(), 64);  // as its pixels lie
    m_desktop.confirmAnswer = true;
    f.Button8Click();  // nothing turned: the file keeps its pixels and its orientation
    EXPECT_EQ(exifOrientation(readPictureFile(path)), 6);
    f.ui().options.Upright->setChecked(true);
    // The width of 48 needs the orientation of 6 to be still in the file. Had the write-back reset
    // it to 1 without turning the pixels, the photograph would stay 64 wide.
    EXPECT_EQ(f.preview()->width(), 48);

    // The buttons are checked as enabled first, so that finding them disabled afterwards is the
    // effect of clearing the preview.
    for (QPushButton* turn :
         {f.ui().preview.Button6, f.ui().preview.Button7, f.ui().preview.Button8}) {
        EXPECT_TRUE(turn->isEnabled());
    }
    f.Image1DblClick();  // the preview is cleared
    for (QPushButton* turn :
         {f.ui().preview.Button6, f.ui().preview.Button7, f.ui().preview.Button8}) {
        EXPECT_FALSE(turn->isEnabled());
    }
}

TEST_F(WindowTest, SaveWritesThePageAndItsImageMap) {
    TForm1& f = *m_form;
    drop({QString::fromStdString(photo("a.jpg", 400, 300)),
          QString::fromStdString(photo("b.jpg", 300, 400)),
          QString::fromStdString(photo("c.jpg", 200, 200))});
    f.Button1Click();
    f.ui().run.Mapit->setChecked(true);
    const std::string strip = (m_folder / "strip.png").string();
    // Each save dialog takes the next queued answer, a path and a file type, and with none left it
    // counts as cancelled. The queue must therefore match the clicks that follow it.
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
    // The size is an A4 landscape page at 96 pixels an inch: 297 mm gives 1122.5, floored and less
    // 1 is 1121; 210 mm gives 793.7, so 792.
    EXPECT_EQ(html.rfind("<img src=\"strip.png\" width=\"1121\" height=\"792\"", 0), 0u);
    EXPECT_EQ(m_desktop.opened, (std::vector<std::string>{(m_folder / "strip.html").string(),
                                                          (m_folder / "strip2.html").string()}));
    EXPECT_TRUE(fs::exists(m_folder / "strip2.gif"));
    // The window links by file name unless asked otherwise; a map saved elsewhere can link
    // back to the photographs by a path from its folder or by their addresses.
    EXPECT_NE(html.find("href=\"a.jpg\""), std::string::npos);
    fs::create_directory(m_folder / "sheets");
    // The choices follow the order of LinkStyle, 1 for Relative and 2 for Absolute. Both save
    // under the same name, so the map is read back inside the loop before the next pass replaces
    // it.
    const struct {
        int choice;
        std::string link;
    } styles[] = {{1, "href=\"../a.jpg\""},
                  {2, "href=\"file://" + (m_folder / "a.jpg").string() + "\""}};
    for (const auto& style : styles) {
        f.ui().options.MapLinks->setCurrentIndex(style.choice);
        m_desktop.saveAnswers.push_back({(m_folder / "sheets" / "linked.png").string(), 2});
        f.Button5Click();
        const std::string linked = testing_support::readFile(m_folder / "sheets" / "linked.html");
        EXPECT_NE(linked.find(style.link), std::string::npos) << linked;
    }
    f.ui().options.MapLinks->setCurrentIndex(0);

    // A cancelled dialog writes nothing.
    const auto before = std::distance(fs::directory_iterator(m_folder), fs::directory_iterator());
    f.Button5Click();
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), before);

    // A single photograph in the preview, before any page: the map has four lines.
    TForm1 fresh(m_desktop);
    // The drop is handed to the new window's own FileDrop1, because the photograph has to arrive
    // there and not in m_form. The two windows share one desktop, and so one queue of answers.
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

    // With type 0 the name's extension decides the format: .jpeg is written, while the unknown
    // .xyz throws and must leave no file behind.
    m_desktop.saveAnswers.push_back({(m_folder / "strip.jpeg").string(), 0});
    f.Button5Click();
    EXPECT_TRUE(fs::exists(m_folder / "strip.jpeg"));
    m_desktop.saveAnswers.push_back({(m_folder / "strip.xyz").string(), 0});
    EXPECT_THROW(f.Button5Click(), Error);
    EXPECT_FALSE(fs::exists(m_folder / "strip.html.xyz"));
    EXPECT_FALSE(fs::exists(m_folder / "strip.xyz"));
}

TEST_F(WindowTest, SaveAsPdfWritesEveryPageOfTheRunWithItsLinks) {
    TForm1& f = *m_form;
    OptionsPanel& options = f.ui().options;
    dropPhotos(20);
    // The resolution is looked up by its value, so the test does not depend on where 150 stands in
    // the box.
    options.Resolution->setCurrentIndex(options.Resolution->findData(150));
    f.Button1Click();
    const std::string pdf = (m_folder / "sheets.pdf").string();
    m_desktop.saveAnswers.push_back({pdf, 5});
    f.Button5Click();
    // The PDF takes in the whole run, so it is read only after the run has ended; 20 photographs
    // at fifteen a page make pages of 15 and 5.
    ASSERT_TRUE(waitForWholeRun());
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
    // The blank after "/Page" matters: without it the search would also count the "/Type /Pages"
    // node of the document's page tree.
    EXPECT_EQ(count("/Type /Page "), 2u);  // fifteen photographs a page
    EXPECT_EQ(count("/Subtype /Link"), 20u);
    EXPECT_EQ(count("/Filter /DCTDecode"), 2u);  // each page one JPEG picture
    EXPECT_EQ(count("/URI (file://"), 20u);
    // Relative links, for sheets shared with the photographs beside them.
    options.RelativeLinks->setChecked(true);
    // The second save goes to the same path, so finding no "/URI" also shows that the earlier
    // document was replaced whole.
    m_desktop.saveAnswers.push_back({pdf, 5});
    f.Button5Click();
    ASSERT_TRUE(waitForWholeRun());
    const std::string shared = testing_support::readFile(pdf);
    EXPECT_NE(shared.find("/S /Launch"), std::string::npos);
    EXPECT_NE(shared.find("/F (p0.jpg)"), std::string::npos);
    EXPECT_EQ(shared.find("/URI"), std::string::npos);
    // The dialog reopens on the PDF.
    m_desktop.saveAnswers.clear();
    f.Button5Click();
    EXPECT_EQ(m_desktop.saveAsked.back().initialName, pdf);
    EXPECT_EQ(m_desktop.saveAsked.back().initialType, 5);
}

TEST_F(WindowTest, ViewWritesIntoAPrivateFolderAndOpensIt) {
    TForm1& f = *m_form;
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    f.Button1Click();
    f.Button4Click();
    f.Button4Click();
    // The folder's name carries the user's id, which keeps the users of one machine apart. Both
    // views give the same path, so the second replaces the first one's picture.
    const std::string expected =
        (m_folder / ("quorlen-" + std::to_string(::getuid())) / "quorlen.jpg").string();
    EXPECT_EQ(m_desktop.opened, (std::vector<std::string>{expected, expected}));
    // The mask keeps the nine permission bits and drops special ones such as set-group-ID. What
    // remains must be 0700: no access for the group or others.
    EXPECT_EQ(fs::status(m_folder / ("quorlen-" + std::to_string(::getuid()))).permissions() &
                  fs::perms::all,
              fs::perms::owner_all);
    EXPECT_EQ(LoadPictureAsBitmap(expected)->width(), 1121);
}

TEST(ViewerTest, AtItsOwnSizeWhereItFitsAndScrollingWhereItDoesNot) {
    TForm2 viewer;
    viewer.setPicture(*CreateBitmap24(300, 200, Colour::fromRgb(1, 2, 3)));
    viewer.show();
    EXPECT_EQ(viewer.size(), QSize(300, 200));
    viewer.hide();

    // The picture is sized from the screen, 500 and 400 pixels beyond the available area, so it
    // overflows on a screen of any size. The frame is measured with the window's borders, and a
    // scroll bar's maximum above 0 means there is something to scroll to.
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

TEST_F(WindowTest, CopyToClipboardCopiesTheShownPictureWhenSwitchedOn) {
    TForm1& f = *m_form;
    OptionsPanel& options = f.ui().options;
    // Two clicks turn the switch on and off again, so the later click with a page in the preview
    // turns it on.
    options.Copyit->click();  // nothing shown yet: nothing to copy
    options.Copyit->click();
    EXPECT_TRUE(m_desktop.copied.empty());
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    f.Button1Click();
    options.Copyit->click();  // on: the page goes to the clipboard at once
    ASSERT_EQ(m_desktop.copied.size(), 1u);
    EXPECT_EQ(m_desktop.copied[0].width, 1121);
    options.Copyit->click();  // off: nothing
    EXPECT_EQ(m_desktop.copied.size(), 1u);
    f.Image1DblClick();
    options.Copyit->click();  // an emptied preview is no picture
    EXPECT_EQ(m_desktop.copied.size(), 1u);
}

TEST_F(WindowTest, AnEmptiedPreviewIsNoPictureToSaveOrView) {
    TForm1& f = *m_form;
    RunPanel& run = f.ui().run;
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    f.Button1Click();
    f.Image1DblClick();
    // An answer is queued although no dialog should appear: if Save did ask, it would go on to
    // write a file instead of passing for a cancelled dialog.
    m_desktop.saveAnswers.push_back({(m_folder / "strip.png").string(), 2});
    run.Button5->click();
    run.Button4->click();
    // Button4 is tried both ways, first opening through the desktop and then with the window's own
    // viewer, so each way has its own expectation below: m_desktop.opened and the viewer's
    // visibility.
    run.LocView->setChecked(true);
    run.Button4->click();
    EXPECT_TRUE(m_desktop.saveAsked.empty());
    EXPECT_TRUE(m_desktop.opened.empty());
    EXPECT_TRUE(m_desktop.errors.empty());
    EXPECT_FALSE(f.viewer()->isVisible());
}

}  // namespace
}  // namespace quorlen
