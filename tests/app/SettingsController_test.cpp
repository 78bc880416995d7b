// The settings: read from and written to the controls, kept between runs, preset files.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSettings>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "child_process.h"
#include "compose/composer.h"
#include "desktop/qtdesktop.h"
#include "picturefiles/safefile.h"
#include "picturefiles/test_paths.h"
#include "strip/changed_settings.h"
#include "strip/presets.h"
#include "strip/shippedpresets.h"
#include "window_fixture.h"

namespace quorlen {
namespace {

using testing_support::WindowTest;

// Checks that one set of settings survives each way it can travel: between the controls and
// StripSettings, from a closed window to the next through m_desktop.stored, and through preset
// files. A window stores its settings on close() and takes them up in its constructor, so stored
// has to be filled before a window is made. Kept values that cannot be used fall back one at a
// time, while a preset with a bad value is refused with an error. The last test composes a page
// from a preset without the window and expects the same pixels.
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
    // Noted before the controls are written, because filling them must not set off their change
    // handlers. A layout run halfway through would work with a mixture of old and new values.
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
    // Closing the window is what stores the settings. The next window is built on the same
    // m_desktop and finds them there.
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
    // The path goes straight into the list. The photograph itself is still in the folder from the
    // first window's run, so GO has something to compose and Button5Click gets as far as its
    // dialog.
    next.fileList().append({(m_folder / "a.jpg").string()});
    next.Button1Click();
    next.Button5Click();  // cancelled, but it asked with the name and type last written
    EXPECT_EQ(m_desktop.saveAsked.back().initialName, (m_folder / "page.png").string());
    EXPECT_EQ(m_desktop.saveAsked.back().initialType, 2);

    // Nothing is reset unless the user agrees.
    m_desktop.confirmAnswer = false;
    next.resetSettings();
    EXPECT_EQ(m_desktop.confirmations.back(),
              "Reset to defaults: Reset every setting to its default?");
    // The window still has the portrait page it restored, so landscape, the default that a reset
    // would bring back, must be off here.
    EXPECT_FALSE(next.ui().page.LBtn->isChecked());
    m_desktop.confirmAnswer = true;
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
    // stored is a sequence of name and value pairs, so the entry is searched for by name and does
    // not depend on its place.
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
    // Each case gets a window of its own, since the kept values are read when it is built. "BMP"
    // in capitals still gives 4, so case is ignored, and "9" gives 0, not the last type. The name
    // is kept in all of them, even where the type falls back.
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

// Each entry stands or falls alone: "a4-portrait" and "yes" are taken, "many" is no number and
// leaves 5 columns, and the unknown name is passed over. A spacer of "99" comes back as 6, not cut
// down to the largest value allowed. None of this is reported as an error.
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
    OptionsPanel& options = f.ui().options;
    PagePanel& page = f.ui().page;
    page.ZBtn->setChecked(true);
    page.S7->setText("150");
    options.RBorder->setChecked(true);
    const std::string preset = (m_folder / "weekly.quorlen").string();
    m_desktop.saveAnswers.push_back({preset, 0});
    options.SaveSettings1->trigger();
    EXPECT_EQ(m_desktop.saveAsked.back().filter, "Quorlen settings (*.quorlen)|*.quorlen");
    const std::string text = testing_support::readFile(preset);
    // The newlines on both sides make the search match a whole line, so the text cannot be found
    // as part of a longer name or value.
    EXPECT_NE(text.find("\npage=custom\n"), std::string::npos);
    EXPECT_NE(text.find("\nborder=raised\n"), std::string::npos);

    m_desktop.confirmAnswer = true;
    // The reset takes the window away from what was saved, so the checks after loading can only
    // pass if the values came from the file.
    f.resetSettings();
    EXPECT_TRUE(page.LBtn->isChecked());
    m_desktop.openAnswer = preset;
    f.loadSettings();
    EXPECT_EQ(m_desktop.openTitle, "Load settings");
    EXPECT_TRUE(page.ZBtn->isChecked());
    EXPECT_EQ(page.S7->text(), "150");
    EXPECT_TRUE(options.RBorder->isChecked());

    // A bad value names itself and changes nothing.
    testing_support::writeFile(preset, "[Quorlen]\ncolumns=2\nborder=wavy\n");
    m_desktop.errors.clear();
    options.LoadSettings1->trigger();
    EXPECT_EQ(m_desktop.errors,
              std::vector<std::string>{"\"" + preset +
                                       "\", line 3: border takes none, raised, sunken or plain, "
                                       "not \"wavy\""});
    EXPECT_TRUE(options.RBorder->isChecked());
}

// The film index prints shipped with the program: one entry each in a submenu of Settings, each
// loading its file as Load settings... does, and never offered as the file to save to.
TEST_F(WindowTest, TheShippedFilmPresetsLoadFromTheSettingsMenu) {
    TForm1& f = *m_form;
    OptionsPanel& options = f.ui().options;
    const std::vector<ShippedPreset> shipped = shippedPresets();
    ASSERT_FALSE(shipped.empty());
    ASSERT_EQ(options.FilmPresetActions.size(), shipped.size());
    EXPECT_TRUE(
        options.SettingsButton->menu()->actions().contains(options.FilmPresets1->menuAction()));
    EXPECT_TRUE(options.FilmPresets1->title().contains('&')) << "reached by a key";
    EXPECT_TRUE(options.FilmPresets1->isEnabled());

    for (std::size_t i = 0; i < shipped.size(); ++i) {
        SCOPED_TRACE(shipped[i].name);
        QAction* entry = options.FilmPresetActions[i];
        EXPECT_EQ(entry->text().toStdString(), shipped[i].title);
        // Start from settings none of the presets keep, so that every value they set shows.
        writeSettings(f.ui(), testing_support::everySettingChanged());
        std::vector<std::string> unknown;
        const StripSettings expected =
            readPresetSettings(shipped[i].file.string(), readSettings(f.ui()), &unknown);
        EXPECT_TRUE(unknown.empty());
        m_desktop.errors.clear();
        entry->trigger();
        EXPECT_TRUE(m_desktop.errors.empty());
        // The cell size is the window's to calculate from the page and the columns.
        SettingValues shown = settingValues(readSettings(f.ui()));
        SettingValues wanted = settingValues(expected);
        std::erase_if(shown, [](const auto& v) { return v.first == "cell"; });
        std::erase_if(wanted, [](const auto& v) { return v.first == "cell"; });
        EXPECT_EQ(shown, wanted);
    }
    EXPECT_EQ(readSettings(f.ui()).arrangement, PageArrangement::Aspect);

    options.SaveSettings1->trigger();
    ASSERT_FALSE(m_desktop.saveAsked.empty());
    EXPECT_EQ(m_desktop.saveAsked.back().initialName.find(shippedPresetFolder().string()),
              std::string::npos);
}

// What quorlen-cli compose --settings does with a preset: the settings over the defaults, the
// page measured at 96 pixels an inch, the desktop's classic colours.
std::unique_ptr<Raster> composeLikeTheCommandLine(const std::string& preset,
                                                  const std::vector<std::string>& files) {
    // Names that the file leaves out keep their value from StripSettings{}. Refuse turns a bad
    // value into an error, where a fallback would quietly compose a different page.
    const StripSettings settings = applySettingValues(
        parsePresetText(testing_support::readFile(preset)), StripSettings{}, BadValue::Refuse);
    // 9600 pixels across 2540 mm, which is 100 inches, make 96 pixels an inch.
    const ScreenMetrics screen{9600, 9600, 2540.0, 2540.0};
    // This is the free function that computes a layout from its input, not the window's handler of
    // the same name, so no control is read here.
    const LayoutResult layout =
        SpinEdit1Change(settings.layoutInput(static_cast<std::int32_t>(files.size()), screen));
    RunCounter counter;
    ComposeObserver quiet;
    auto page = ComposePage(layout.derived, PageLook{settings}, files, counter,
                            "Created with QUORLEN", quiet);
    // ComposePage may return nothing, which is passed on as null for the caller to check.
    // Otherwise the picture is moved out and belongs to the caller.
    return page ? std::move(page->page) : nullptr;
}

TEST_F(WindowTest, APresetSavedInTheWindowGivesTheCommandLineTheSamePage) {
    TForm1& f = *m_form;
    OptionsPanel& options = f.ui().options;
    drop({QString::fromStdString(photo("a.jpg", 400, 300)),
          QString::fromStdString(photo("b.jpg", 300, 400)),
          QString::fromStdString(photo("c.jpg", 200, 200))});
    f.ui().page.SpinEdit1->setValue(4);
    options.RBorder->setChecked(true);
    options.T2->setChecked(true);
    f.ui().page.AddCap->setChecked(true);
    f.ui().page.Edit1->setText("Weekly sheet");
    options.PageNum->setChecked(true);
    options.Filters->setCurrentIndex(5);
    options.BackColor->setColour(Colour::fromRgb(240, 230, 210));
    const std::string preset = (m_folder / "weekly.quorlen").string();
    m_desktop.saveAnswers.push_back({preset, 0});
    // The preset is saved before GO with no control changed in between, so the file and the
    // preview come from the same settings.
    options.SaveSettings1->trigger();
    f.Button1Click();
    ASSERT_NE(f.preview(), nullptr);

    const auto page = composeLikeTheCommandLine(preset, f.files());
    ASSERT_NE(page, nullptr);
    // The sizes have to agree before any rows are compared: the loop takes its bounds from one
    // picture and would read past the other if that were smaller. ASSERT stops the test here.
    ASSERT_EQ(page->width(), f.preview()->width());
    ASSERT_EQ(page->height(), f.preview()->height());
    for (std::int32_t y = 0; y < page->height(); ++y) {
        // Three bytes a pixel, so a row of 1121 pixels compares 3363 bytes. Padding after the last
        // pixel of a row is left out, as it is not part of the picture.
        ASSERT_EQ(0, std::memcmp(page->scanLine(y), f.preview()->scanLine(y),
                                 3 * static_cast<std::size_t>(page->width())))
            << "row " << y;
    }
}

// Runs the event loop until `kept` holds or `ms` have passed.
bool storedWithin(int ms, const std::function<bool()>& kept) {
    QElapsedTimer waited;
    waited.start();
    while (!kept() && waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return kept();
}

bool holds(const SettingValues& values, const std::string& key, const std::string& value) {
    return std::find(values.begin(), values.end(), std::pair{key, value}) != values.end();
}

// A setting is on disk soon after it changes, not only when the window closes; so is what only
// a command changes (a font).
TEST_F(WindowTest, AChangedSettingIsStoredOnceTheControlsAreStill) {
    TForm1& f = *m_form;
    f.ui().page.SpinEdit1->setValue(7);
    EXPECT_FALSE(holds(m_desktop.stored, "columns", "7")) << "stored at every key";
    EXPECT_TRUE(storedWithin(3000, [&] { return holds(m_desktop.stored, "columns", "7"); }));

    RasterFont font = f.ui().options.textFont;
    font.face = "DejaVu Serif";
    m_desktop.fontAnswer = font;
    f.ui().options.Button2->click();
    const std::string chosen = [&] {
        for (const auto& [key, value] : settingValues(readSettings(f.ui()))) {
            if (value.find("DejaVu Serif") != std::string::npos) {
                return key;
            }
        }
        return std::string();
    }();
    ASSERT_FALSE(chosen.empty());
    EXPECT_TRUE(storedWithin(3000, [&] {
        return std::any_of(m_desktop.stored.begin(), m_desktop.stored.end(), [&](auto& v) {
            return v.first == chosen && v.second.find("DejaVu Serif") != std::string::npos;
        });
    }));
}

// SIGTERM (a logout, a shutdown, kill) ends the window promptly with what the user set on disk
// and a save under way cleaned up, in a configuration folder of the test's own; when the
// window's thread cannot answer, the signal still ends the process within its grace.
TEST_F(WindowTest, AnEndingSignalKeepsTheSettingsAndEndsTheProgram) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the event loop runs" : "the window's thread is busy");
        testing_support::TempFolder config;
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(config.path().string()));
        const std::filesystem::path target = m_folder / "page.jpg";
        testing_support::writeFile(target, "original");
        const std::size_t before = m_temp.entries();
        int messages[2];
        ASSERT_EQ(::pipe(messages), 0);
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            endSavesCleanlyOnSignals("quorlen", messages[1]);
            QtDesktop desktop;
            TForm1 window(desktop);
            window.keepSettingsUntilTheEnd();
            window.ui().page.SpinEdit1->setValue(7);
            SafeFile save(target);
            save.write("half a page", 11);
            ::raise(SIGTERM);
            if (answers) {
                QCoreApplication::exec();
            } else {
                for (;;) {
                    ::pause();
                }
            }
            ::_exit(0);
        }
        ::close(messages[1]);
        const auto [status, said] = testing_support::waitForChild(child, messages[0]);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
        EXPECT_EQ(said, "quorlen: interrupted (SIGTERM)\n");
        EXPECT_LT(took, std::chrono::seconds(8));
        EXPECT_EQ(testing_support::readFile(target), "original");
        EXPECT_EQ(m_temp.entries(), before) << "the save's temporary is gone";

        QtDesktop desktop;
        TForm1 next(desktop);
        EXPECT_EQ(next.ui().page.SpinEdit1->text(), answers ? "7" : "5");
    }
}

}  // namespace
}  // namespace quorlen
