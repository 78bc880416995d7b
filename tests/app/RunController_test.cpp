// The run: the layout calculation, GO, the counter, printing.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "Messages.h"
#include "desktop/qtdesktop.h"
#include "picturefiles/loader.h"
#include "picturefiles/test_paths.h"
#include "strip/units.h"
#include "temp_folder.h"
#include "window_fixture.h"

namespace quorlen {
namespace {

using testing_support::WindowTest;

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

    // An inch paper fills in its nearest millimetres, and pages for print take its exact size.
    const auto letter = std::find_if(papers.begin(), papers.end(), [](QAction* a) {
        return a->text() == "Letter (216 x 279 mm)";
    });
    ASSERT_NE(letter, papers.end());
    (*letter)->trigger();
    OptionsPanel& options = f.ui().options;
    options.Resolution->setCurrentIndex(options.Resolution->findData(150));
    EXPECT_EQ(f.ui().page.S7->value(), 216);
    EXPECT_EQ(f.layout().PageWidthPx, 1275);  // 8.5 x 11 inches at 150 dots per inch
    EXPECT_EQ(f.layout().PageHeightPx, 1650);
    // Typed over, the millimetres are the page.
    f.ui().page.S7->setValue(217);
    EXPECT_EQ(f.layout().PageWidthPx, 1281);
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

TEST_F(WindowTest, ADamagedPhotographIsNamedInTheHintPanel) {
    TForm1& f = *m_form;
    const std::string good = photo("good.jpg", 400, 300);
    const std::string whole = testing_support::readFile(photo("cut.jpg", 400, 300));
    const std::string cut = (std::filesystem::path(good).parent_path() / "cut.jpg").string();
    testing_support::writeFile(cut, whole.substr(0, whole.size() / 2));
    drop({QString::fromStdString(good), QString::fromStdString(cut)});
    f.Button1Click();
    ASSERT_NE(f.preview(), nullptr);
    EXPECT_EQ(f.MapAreas().size(), 2u);  // placed as far as it goes
    EXPECT_TRUE(m_desktop.messages.empty());
    const std::string note = "File: [2] " + cut + " is damaged: the picture ends early";
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1).toStdString(), note);
    // Pointing at the panel shows the status bar's hint there; its tip keeps the note whole.
    f.ShowLongHint("Font, single image size in pixels and page size in mm");
    EXPECT_TRUE(f.ui().StatusBarGr1->panel(1)->toolTip().endsWith(QString::fromStdString(note)));
    EXPECT_EQ(f.messages().entries(), QStringList{QString::fromStdString(note)});
}

// The designed message stays the box's text; the reader's reason is under it and in the log.
TEST_F(WindowTest, APhotographThatFailsToLoadIsNamedWithItsReason) {
    TForm1& f = *m_form;
    const std::string good = photo("good.jpg", 400, 300);
    const std::string text = (m_folder / "text.jpg").string();
    testing_support::writeFile(text, "not a photograph at all");
    const std::string gone = photo("gone.jpg", 400, 300);
    drop(
        {QString::fromStdString(good), QString::fromStdString(text), QString::fromStdString(gone)});
    std::filesystem::remove(gone);
    f.Button1Click();
    ASSERT_NE(f.preview(), nullptr);
    EXPECT_EQ(f.MapAreas().size(), 1u);
    ASSERT_EQ(m_desktop.messages.size(), 2u);
    ASSERT_EQ(m_desktop.details.size(), 2u);
    const std::string failed[] = {text, gone};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m_desktop.messages[i],
                  "File: [" + std::to_string(i + 2) + "] " + failed[i] + " failed to load");
        EXPECT_FALSE(m_desktop.details[i].empty()) << failed[i];
        EXPECT_EQ(f.messages().entries().at(static_cast<qsizetype>(i)).toStdString(),
                  m_desktop.messages[i] + ": " + m_desktop.details[i]);
    }
    EXPECT_NE(m_desktop.details[0], m_desktop.details[1]);
}

// The title names the photograph last placed only while the list holds it, by its place now.
TEST_F(WindowTest, TheTitleFollowsTheList) {
    TForm1& f = *m_form;
    const QStringList paths = dropPhotos(3);
    f.Button1Click();
    ASSERT_EQ(f.windowTitle(), "[3] " + paths[2]);
    f.fileList().setCurrentRow(2);
    f.Moveafileup1Click();
    EXPECT_EQ(f.windowTitle(), "[2] " + paths[2]);
    f.fileList().setCurrentRow(1);
    f.Selectall1Click();
    f.fileList().setSelected(0, false);
    f.fileList().setSelected(2, false);
    f.Delete1Click();
    EXPECT_EQ(f.files().size(), 2u);
    EXPECT_EQ(f.windowTitle(), "");
    // Photographs added while it names one keep it.
    f.Button1Click();
    ASSERT_EQ(f.windowTitle(), "[2] " + paths[1]);
    dropPhotos(1);
    EXPECT_EQ(f.windowTitle(), "[2] " + paths[1]);
}

// A page composed with other settings than the controls show says so until GO.
TEST_F(WindowTest, APageComposedWithOtherSettingsSaysSo) {
    TForm1& f = *m_form;
    QLabel* stale = f.ui().preview.StaleLabel;
    OptionsPanel& options = f.ui().options;
    const auto settle = [] { QTest::qWait(1); };
    dropPhotos(2);
    f.Button1Click();
    ASSERT_NE(f.preview(), nullptr);
    EXPECT_TRUE(stale->isHidden());
    struct {
        QAbstractButton* control;
        bool stale;
    } const cases[] = {
        {options.PageNum, true},      // on the page
        {options.RBorder, true},      // on the page
        {f.ui().run.LocView, false},  // how the page is viewed
        {f.ui().run.Mapit, false},    // what is saved with it
    };
    for (const auto& c : cases) {
        QTest::mouseClick(c.control, Qt::LeftButton, {}, QPoint(4, 4));
        settle();
        EXPECT_EQ(!stale->isHidden(), c.stale)
            << c.control->objectName().toStdString() << c.control->text().toStdString();
        EXPECT_EQ(stale->text(), "Settings changed since this page: press GO");
        QTest::mouseClick(c.control == options.RBorder ? options.NBorder : c.control,
                          Qt::LeftButton, {}, QPoint(4, 4));
        settle();
        EXPECT_TRUE(stale->isHidden()) << "back as the page was composed";
    }
    // A layout change too, then GO composes a page with the settings shown.
    f.ui().page.PBtn->setChecked(true);
    settle();
    EXPECT_FALSE(stale->isHidden());
    f.Button1Click();
    EXPECT_TRUE(stale->isHidden());
    // A photograph shown is no page: nothing to say.
    options.PageNum->setChecked(!options.PageNum->isChecked());
    f.ui().page.SpinEdit3->edit()->setText("9");
    settle();
    EXPECT_FALSE(stale->isHidden());
    f.fileList().setCurrentRow(0);
    f.FilesListDblClick();
    EXPECT_TRUE(stale->isHidden());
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

// With justified rows GO composes the pages the layout paginates, and <P and P> step by them,
// not by the grid's photographs a page.
TEST_F(WindowTest, JustifiedPagesAreComposedAndSteppedAsTheirRowsTakeThem) {
    TForm1& f = *m_form;
    std::vector<QString> paths;
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        files.push_back(photo("p" + std::to_string(i) + ".jpg", i % 3 == 0 ? 30 : 60, 40));
        paths.push_back(QString::fromStdString(files.back()));
    }
    drop(QStringList(paths.begin(), paths.end()));
    QComboBox* layoutKind = f.ui().options.LayoutKind;
    // Cells shape aspect cells only, and justified rows are never cropped to fill, from the
    // list as from a settings file.
    const OptionsPanel& o = f.ui().options;
    EXPECT_FALSE(o.CellRatio->isEnabled());
    EXPECT_TRUE(o.PhotoFit->isEnabled());
    StripSettings aspect = readSettings(f.ui());
    aspect.arrangement = PageArrangement::Aspect;
    writeSettings(f.ui(), aspect);
    EXPECT_TRUE(o.CellRatio->isEnabled());
    layoutKind->setCurrentIndex(layoutKind->findData(int(PageArrangement::Justified)));
    EXPECT_FALSE(o.CellRatio->isEnabled());
    EXPECT_FALSE(o.PhotoFit->isEnabled());
    const PageLook look{readSettings(f.ui())};
    ASSERT_EQ(look.arrangement, PageArrangement::Justified);
    f.SpinEdit1Change();
    const RunArrangement run = runArrangement(f.layout(), look, files);
    ASSERT_GE(run.starts.size(), 2u);
    ASSERT_NE(static_cast<std::int32_t>(run.starts[1]), f.ui().page.S4->value());

    f.Button1Click();
    EXPECT_EQ(f.counter().next(), static_cast<std::int32_t>(run.starts[1]));
    f.Button9Click();
    EXPECT_EQ(f.counter().next(), 0);
    f.Button10Click();
    EXPECT_EQ(f.counter().next(), static_cast<std::int32_t>(run.starts[1]));
}

// The application's palette replaced for as long as it lives, as a desktop theme replaces it.
class DesktopTheme {
public:
    explicit DesktopTheme(const QPalette& palette) { QApplication::setPalette(palette); }
    ~DesktopTheme() { QApplication::setPalette(m_before); }
    DesktopTheme(const DesktopTheme&) = delete;
    DesktopTheme& operator=(const DesktopTheme&) = delete;

private:
    QPalette m_before = QApplication::palette();
};

// A dark theme whose colours are none of the classic table's.
QPalette darkPalette() {
    QPalette dark(QColor(40, 40, 40));
    dark.setColor(QPalette::Link, QColor(0, 200, 100));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    return dark;
}

Rgb swatchColour(const QComboBox& picker) {
    const QImage swatch = picker.itemIcon(picker.currentIndex()).pixmap(14, 14).toImage();
    const QColor c = swatch.pixelColor(swatch.width() / 2, swatch.height() / 2);
    return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
}

TEST_F(WindowTest, ADarkThemeLeavesThePagesAndTheirSwatchesInTheClassicColours) {
    const DesktopTheme theme(darkPalette());
    TForm1& f = *m_form;
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    OptionsPanel& options = f.ui().options;
    options.PBorder->setChecked(true);  // its colour is clHotLight by default
    f.Button1Click();
    ASSERT_NE(f.preview(), nullptr);
    int left = 0, top = 0;
    ASSERT_EQ(
        std::sscanf(f.MapAreas().at(0).c_str(), "<area shape=\"rect\" coords=\"%d,%d", &left, &top),
        2);
    const Rgb hotLight = defaultSystemColours().colour(syscolour::HotLight);
    EXPECT_EQ(f.preview()->pixel(left, top), hotLight);
    EXPECT_EQ(f.preview()->pixel(2, f.preview()->height() / 2),
              defaultSystemColours().colour(syscolour::MenuBar));
    // The pickers show a system colour as the page draws it, also after it is set again.
    EXPECT_EQ(swatchColour(*options.BordColor), hotLight);
    options.BackColor->setColour(Colour::system(syscolour::WindowText));
    EXPECT_EQ(swatchColour(*options.BackColor),
              defaultSystemColours().colour(syscolour::WindowText));
}

// quorlen-cli's first page of `photos` with the settings of `settings`, or nothing with the
// reason in a failure.
std::unique_ptr<Raster> commandLinePage(const std::filesystem::path& settings,
                                        const std::vector<std::string>& photos,
                                        const std::filesystem::path& folder) {
    QStringList arguments{"compose",    "--quiet",
                          "--settings", QString::fromStdString(settings.string()),
                          "-o",         QString::fromStdString((folder / "page.png").string())};
    for (const std::string& photo : photos) {
        arguments << QString::fromStdString(photo);
    }
    QProcess cli;
    cli.start(QStringLiteral(QUORLEN_CLI), arguments);
    if (!cli.waitForFinished(300'000)) {  // a hang guard only
        cli.kill();
        cli.waitForFinished();
        ADD_FAILURE() << "quorlen-cli did not end";
        return nullptr;
    }
    if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        ADD_FAILURE() << "quorlen-cli ended with " << cli.exitCode() << ": "
                      << cli.readAllStandardError().toStdString();
        return nullptr;
    }
    return LoadPictureAsBitmap((folder / "page-1.png").string());
}

// Where two pages first differ, or nothing when they are the same pixel for pixel.
std::string firstDifference(const Raster& a, const Raster& b) {
    if (a.width() != b.width() || a.height() != b.height()) {
        return std::to_string(a.width()) + " x " + std::to_string(a.height()) + " against " +
               std::to_string(b.width()) + " x " + std::to_string(b.height());
    }
    for (std::int32_t y = 0; y < a.height(); ++y) {
        for (std::int32_t x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                const Rgb p = a.pixel(x, y), q = b.pixel(x, y);
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) +
                       " against " + std::to_string(q.r) + "," + std::to_string(q.g) + "," +
                       std::to_string(q.b);
            }
        }
    }
    return {};
}

// One settings file, loaded as "Load settings..." loads it, gives the window's GO the page that
// quorlen-cli --settings writes, byte for byte: system colours, frames, labels, the caption and
// the page number alike. At the screen's resolution the command line takes a screen of 96
// pixels an inch; at a print resolution the screen plays no part.
TEST_F(WindowTest, ASettingsFileGivesTheWindowTheCommandLinesPage) {
    TForm1& f = *m_form;
    const std::vector<std::string> photos{photo("a.jpg", 400, 300), photo("b.jpg", 300, 400),
                                          photo("c.jpg", 500, 200)};
    drop({QString::fromStdString(photos[0]), QString::fromStdString(photos[1]),
          QString::fromStdString(photos[2])});
    const ScreenMetrics at96{960, 960, 254.0, 254.0};
    const struct {
        const char* resolution;
        ScreenMetrics screen;
    } cases[] = {
        {"screen", at96}, {"150", at96}, {"150", {2560, 1440, 600.0, 340.0}},  // 108 pixels an inch
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.resolution) + " on a screen of " +
                     std::to_string(c.screen.widthPx) + " pixels");
        const std::filesystem::path settings = m_folder / "same.quorlen";
        testing_support::writeFile(settings, std::string("[Quorlen]\n"
                                                         "columns = 2\n"
                                                         "background = clMenuBar\n"
                                                         "border = plain\n"
                                                         "border-colour = clHotLight\n"
                                                         "label = filename\n"
                                                         "add-caption = yes\n"
                                                         "caption = Same {page} of {pages}\n"
                                                         "page-number = yes\n"
                                                         "resolution = ") +
                                                 c.resolution + "\n");
        m_desktop.screen = c.screen;
        m_desktop.openAnswer = settings.string();
        f.loadSettings();
        f.Button1Click();
        ASSERT_NE(f.preview(), nullptr);
        const std::filesystem::path out = m_folder / ("cli" + std::to_string(++run));
        const auto page = commandLinePage(settings, photos, out);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(firstDifference(*f.preview(), *page), "");
    }
    EXPECT_EQ(m_desktop.messages, std::vector<std::string>{});
}

TEST_F(WindowTest, AResolutionForPrintMakesAndSavesPagesOfThatResolution) {
    TForm1& f = *m_form;
    OptionsPanel& options = f.ui().options;
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    options.Resolution->setCurrentIndex(options.Resolution->findData(300));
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

    options.Resolution->setCurrentIndex(0);  // the screen again
    EXPECT_EQ(f.layout().Resolution, 0);
    EXPECT_EQ(f.layout().PageWidthPx, MmToPixels(297, 210, m_desktop.screenMetrics()).width);
}

TEST_F(WindowTest, PrintComposesEveryPageOfTheRunOneAtATime) {
    TForm1& f = *m_form;
    OptionsPanel& options = f.ui().options;
    dropPhotos(20);
    options.Resolution->setCurrentIndex(options.Resolution->findData(150));
    f.ui().page.AddCap->setChecked(true);
    f.ui().page.Edit1->setText("Holiday");
    f.Button1Click();  // the window's run moves on a page
    const int next = f.counter().next();
    options.Print1->click();
    ASSERT_TRUE(waitForWholeRun());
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
    options.Print1->click();
    ASSERT_TRUE(waitForWholeRun());
    EXPECT_EQ(m_desktop.printTitle, m_folder.filename().string());
    // On their paper, fitted to what the printer reaches on it, until they have a margin: then
    // they cover the whole sheet.
    EXPECT_NEAR(m_desktop.printPaper.widthMm, 297, 1e-9);
    EXPECT_NEAR(m_desktop.printPaper.heightMm, 210, 1e-9);
    EXPECT_FALSE(m_desktop.printPaper.wholeSheet);
    f.ui().page.Margin->setValue(10);
    options.Print1->click();
    ASSERT_TRUE(waitForWholeRun());
    EXPECT_NEAR(m_desktop.printPaper.widthMm, 297, 1e-9);
    EXPECT_NEAR(m_desktop.printPaper.heightMm, 210, 1e-9);
    EXPECT_TRUE(m_desktop.printPaper.wholeSheet);
    ASSERT_FALSE(m_desktop.printed.empty());
    EXPECT_EQ(m_desktop.printed.back().width, 1754);  // A4 at 150, its margin inside
}

// The printout's paper is the sheets' own, as in their PDF, margin or not: printed to a PDF
// file through Qt's printer (the dialog left out), whose user's default paper is A4 portrait.
TEST_F(WindowTest, PrintingPutsTheSheetsOnTheirPaper) {
    const struct {
        const char* setup;  // a paper of the menu, or a page-size button
        int margin;
        double width, height;  // the printout's page in points
    } cases[] = {
        {"Letter (216 x 279 mm)", 0, 612, 792},
        {"Letter (216 x 279 mm)", 10, 612, 792},
        {"A4 landscape (297 x 210 mm)", 0, 841.9, 595.3},
        {"LBtn", 0, 841.9, 595.3},
        {"PBtn", 5, 595.3, 841.9},
        // A page of pixels has no paper: the printer's stays, turned to the page's shape (a row
        // of three photographs).
        {"SBtn", 0, 841.9, 595.3},
    };
    TForm1& f = *m_form;
    PagePanel& p = f.ui().page;
    dropPhotos(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " margin " + std::to_string(c.margin));
        const std::string setup = c.setup;
        if (setup == "LBtn" || setup == "PBtn" || setup == "SBtn") {
            (setup == "LBtn" ? p.LBtn : setup == "PBtn" ? p.PBtn : p.SBtn)->setChecked(true);
        } else {
            const QList<QAction*> papers = p.PaperButton->menu()->actions();
            const auto paper = std::find_if(papers.begin(), papers.end(), [&](QAction* a) {
                return a->text().toStdString() == setup;
            });
            ASSERT_NE(paper, papers.end());
            (*paper)->trigger();
        }
        p.Margin->setValue(c.margin);
        f.ui().options.Print1->click();
        ASSERT_TRUE(waitForWholeRun());
        ASSERT_EQ(m_desktop.printed.size(), 1u);
        EXPECT_TRUE(m_desktop.errors.empty());

        const std::string file = (m_folder / "printed.pdf").string();
        std::filesystem::remove(file);
        {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(file));
            printer->setPageSize(QPageSize(QPageSize::A4));
            printer->setPageOrientation(QPageLayout::Portrait);
            preparePrinter(*printer, m_desktop.printLandscape, m_desktop.printPaper);
            const SizePair shape = m_desktop.printed.front();
            PrinterJob job(std::move(printer), 1, 1);
            job.printPage(*CreateBitmap24(shape.width, shape.height, Colour::fromRgb(200, 40, 40)));
            job.finish();
        }
        const std::string pdf = testing_support::readFile(file);
        std::smatch box;
        ASSERT_TRUE(
            std::regex_search(pdf, box, std::regex(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])")));
        EXPECT_NEAR(std::stod(box[1]), c.width, 0.5);
        EXPECT_NEAR(std::stod(box[2]), c.height, 0.5);
        EXPECT_EQ(pdf.find("/Rotate"), std::string::npos) << "turned, not drawn on its side";
    }
}

TEST_F(WindowTest, ATemplateThatCannotBeFilledInIsShownAndRefused) {
    TForm1& f = *m_form;
    OptionsPanel& o = f.ui().options;
    drop({QString::fromStdString(photo("a.jpg", 400, 300))});
    EXPECT_TRUE(o.T3->isChecked());
    o.LabelTemplate->setFocus();
    o.LabelTemplate->selectAll();
    QTest::keyClicks(o.LabelTemplate, "{stem} {shutter}");
    EXPECT_TRUE(o.T5->isChecked()) << "typing a template chooses it";
    EXPECT_EQ(readSettings(f.ui()).label, PhotoLabel::Template);
    const QString fault = hintFor(o.LabelTemplate);
    EXPECT_TRUE(
        fault.startsWith("The label template names \"{shutter}\", which is not one of its fields"))
        << fault.toStdString();
    f.ui().run.Button1->click();  // GO, as the user presses it
    ASSERT_EQ(m_desktop.errors.size(), 1u);
    EXPECT_EQ(m_desktop.errors[0], fault.toStdString());
    EXPECT_EQ(f.preview(), nullptr);

    o.LabelTemplate->setText("{stem} · {camera}");
    EXPECT_EQ(hintFor(o.LabelTemplate).toStdString().substr(0, 17), "Fields in braces:");
    f.ui().run.Button1->click();  // GO, as the user presses it
    EXPECT_EQ(m_desktop.errors.size(), 1u);
    EXPECT_NE(f.preview(), nullptr);
}

TEST_F(WindowTest, ASidecarLeftOutIsNamedInTheHintPanel) {
    TForm1& f = *m_form;
    const std::string shot = photo("shot.jpg", 400, 300);
    testing_support::writeFile(shot + ".xmp",
                               "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"a\">]><x>&a;</x>");
    drop({QString::fromStdString(shot)});
    f.ui().options.ShowRating->setChecked(true);
    f.ui().run.Button1->click();
    ASSERT_NE(f.preview(), nullptr);
    EXPECT_TRUE(m_desktop.messages.empty());
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1).toStdString(),
              shot + ".xmp: the XMP data declares a document type or entities, ignored");
}

}  // namespace
}  // namespace quorlen
