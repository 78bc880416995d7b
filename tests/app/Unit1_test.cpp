// The window as a whole: its start, its commands, its size.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QShortcut>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "Commands.h"
#include "Messages.h"
#include "raster/error.h"
#include "version.h"
#include "widgets.h"
#include "window_fixture.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;
using testing_support::WindowTest;

// Reads a freshly built window before anything is dropped or clicked. The other window tests start
// from these values, so a changed default shows here first.
TEST_F(WindowTest, StartsWithTheDesignedDefaultsAndTheFirstLayout) {
    TForm1& f = *m_form;
    OptionsPanel& options = f.ui().options;
    PagePanel& page = f.ui().page;
    EXPECT_EQ(f.minimumSize(), QSize(kDesignedWidth, kDesignedHeight));
    EXPECT_TRUE(f.windowTitle().isEmpty());
    EXPECT_TRUE(page.LBtn->isChecked());
    EXPECT_EQ(page.S6->text(), "");
    EXPECT_EQ(page.SpinEdit1->text(), "5");
    EXPECT_EQ(page.SpinEdit2->text(), "224");
    EXPECT_EQ(page.SpinEdit3->text(), "6");
    EXPECT_EQ(page.S3->text(), "3");
    EXPECT_EQ(page.S4->text(), "15");
    EXPECT_EQ(page.S5->text(), "0");
    EXPECT_EQ(page.S7->text(), "210");
    EXPECT_EQ(options.Filters->currentText(), "WinStretch");
    // At the start the panel gives the font without the word "Font:". The font button writes it
    // with that word, even when its dialog is cancelled, so the two texts are compared separately.
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(0), "    Arial (Liberation Sans), 9pt, clWindowText");
    // The width equals 5 columns of 224 pixels, 1120. The height is 0 while the list is empty.
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(2), " Size: 1120pix x 0pix");
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(3), " Size: 297mm x 210mm");
    EXPECT_EQ(f.ui().preview.Label2->text(), "File: 1/0");
    EXPECT_EQ(options.BackColor->currentText(), "Custom");
    EXPECT_EQ(options.BordColor->currentText(), "Custom");
    EXPECT_FALSE(f.ui().preview.Button6->isEnabled());
    EXPECT_FALSE(f.ui().preview.Button8->isEnabled());
    // One pixel more than the 1120 the status bar tells, so the two numbers must not be taken for
    // the same value.
    EXPECT_EQ(f.layout().PageWidthPx, 1121);
    EXPECT_EQ(f.WatermarkText(), "Created with QUORLEN");
}

// The fixture's fontAnswer stands for what the user picks in the font dialog. Left empty it means
// the dialog was cancelled, and set it is the font the window receives.
TEST_F(WindowTest, FontButtonsWriteTheStatusBarAndTheLayout) {
    TForm1& f = *m_form;
    f.Button2Click();  // cancelled
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(0),
              "    Font: Arial (Liberation Sans), 9pt, clWindowText");
    RasterFont red = f.ui().options.textFont;
    red.colour = Colour::fromRgb(255, 0, 0);
    red.setSize(12);
    m_desktop.fontAnswer = red;
    f.Button2Click();
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(0), "    Font: Arial (Liberation Sans), 12pt, clRed");
    // Pure red has a name and is written clRed. This orange has none, so it is written as a
    // hexadecimal number with blue first: blue 0 gives 00, green 128 gives 80 and red 255 gives
    // FF, which makes $000080FF.
    red.colour = Colour::fromRgb(255, 128, 0);
    m_desktop.fontAnswer = red;
    f.Button2Click();
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(0),
              "    Font: Arial (Liberation Sans), 12pt, $000080FF");

    // The caption font recalculates even when cancelled, which restarts the run.
    drop({QString::fromStdString(photo("a.jpg", 40, 30)),
          QString::fromStdString(photo("b.jpg", 40, 30))});
    f.ui().page.S4->setValueQuietly(1);
    f.Button10Click();
    // One of the two photographs has been taken. The counter has to stand somewhere other than 0
    // here, or the return to 0 below would prove nothing.
    EXPECT_EQ(f.counter().next(), 1);
    m_desktop.fontAnswer.reset();
    f.Button11Click();
    EXPECT_EQ(f.counter().next(), 0);
}

// The roll's film is typed at the end of the layout row, in room no other control takes, and
// is a setting like the rest.
TEST_F(WindowTest, TheFilmFieldTakesFreeRoomAndIsASetting) {
    TForm1& f = *m_form;
    OptionsPanel& o = f.ui().options;
    // A widget's position is relative to its parent, so rectangles are mapped to the form before
    // they are compared with its area.
    const auto onForm = [&f](const QWidget* w) {
        return QRect(w->mapTo(&f, QPoint(0, 0)), w->size());
    };
    for (const QWidget* mine :
         {static_cast<QWidget*>(o.Film), static_cast<QWidget*>(o.FilmLabel)}) {
        EXPECT_TRUE(QRect(QPoint(0, 0), f.size()).contains(onForm(mine)));
        for (const QWidget* other : f.findChildren<QWidget*>()) {
            // Passes over the field and label themselves, ancestors and descendants, which overlap
            // by nature, and widgets with another parent. The window is not shown in this test, so
            // isVisibleTo asks whether a widget would appear if the form did; isVisible would be
            // false for all of them and nothing would be compared.
            if (other == o.Film || other == o.FilmLabel || !other->isVisibleTo(&f) ||
                other->isAncestorOf(mine) || mine->isAncestorOf(other) ||
                other->parentWidget() != mine->parentWidget()) {
                continue;
            }
            EXPECT_FALSE(onForm(mine).intersects(onForm(other)))
                << other->objectName().toStdString() << " " << typeid(*other).name();
        }
    }
    // The buddy is what the label's access key gives the focus to.
    EXPECT_EQ(o.FilmLabel->buddy(), o.Film);
    o.Film->setText("Portra 400");
    EXPECT_EQ(readSettings(f.ui()).film, "Portra 400");
}

// The automatic colour is no separate setting: it travels as a special value, kColourByBackground,
// in the text font's colour. The test follows that value from the check box to the settings and
// status bar, and back from written settings to the box.
TEST_F(WindowTest, TheLabelsPlaceAndTheTextColourByBackgroundAreSettings) {
    TForm1& f = *m_form;
    OptionsPanel& o = f.ui().options;
    EXPECT_EQ(readSettings(f.ui()).labelPlace, LabelPlace::On);
    EXPECT_FALSE(o.TextColourAuto->isChecked());
    // The entry is found by the value it carries and not by its position, so the entries may be
    // reordered without touching the test.
    o.LabelPlace->setCurrentIndex(o.LabelPlace->findData(int(LabelPlace::Under)));
    o.TextColourAuto->click();
    StripSettings s = readSettings(f.ui());
    EXPECT_EQ(s.labelPlace, LabelPlace::Under);
    EXPECT_EQ(s.textFont.colour, kColourByBackground);
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(0), "    Arial (Liberation Sans), 9pt, auto");
    // Cleared, the font has the colour it had before; a colour chosen in the dialog clears it.
    o.TextColourAuto->click();
    EXPECT_EQ(readSettings(f.ui()).textFont.colour, Colour::system(syscolour::WindowText));
    o.TextColourAuto->click();
    RasterFont red = o.textFont;
    red.colour = Colour::fromRgb(255, 0, 0);
    m_desktop.fontAnswer = red;
    f.Button2Click();
    EXPECT_FALSE(o.TextColourAuto->isChecked());
    // On and off again: the colour that returns must be the red just chosen, not the window text
    // colour that was remembered before it.
    o.TextColourAuto->click();
    o.TextColourAuto->click();
    EXPECT_EQ(readSettings(f.ui()).textFont.colour, Colour::fromRgb(255, 0, 0));
    // Settings written (a settings file loaded) show in both.
    s = StripSettings{};
    s.labelPlace = LabelPlace::Band;
    s.textFont.colour = kColourByBackground;
    writeSettings(f.ui(), s);
    EXPECT_TRUE(o.TextColourAuto->isChecked());
    EXPECT_EQ(o.LabelPlace->currentData().toInt(), int(LabelPlace::Band));
    // Compares the whole font and not just its colour, so the special value must survive the way
    // through the window without disturbing the size or the name.
    EXPECT_EQ(readSettings(f.ui()).textFont, s.textFont);
}

// Opens a relative name, a full path and a folder in one call. The list must keep that order, with
// the folder replaced by the photograph in it. The file c.jpg holds a single letter and still
// enters, while notes.txt is left out, so a file's content does not decide at this point.
TEST_F(WindowTest, StartsWithThePhotographsAndFoldersItIsOpenedWith) {
    TForm1& f = *m_form;
    const std::string a = photo("a.jpg", 40, 30);
    const std::string b = photo("b.jpg", 40, 30);
    fs::create_directory(m_folder / "album");
    std::ofstream(m_folder / "album" / "c.jpg") << "x";
    std::ofstream(m_folder / "album" / "notes.txt") << "x";
    // A relative name, as a shell passes it, enters the list as a full path.
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. It is changed just for the call and put
    // back before the checks, so later tests don't inherit it, and the full paths expected below
    // must have been made while the call ran.
    fs::current_path(m_folder);
    f.openPaths({QStringLiteral("a.jpg"), QString::fromStdString(b), QStringLiteral("album")});
    fs::current_path(before);
    EXPECT_EQ(f.files(), (std::vector<std::string>{a, b, (m_folder / "album" / "c.jpg").string()}));
    EXPECT_EQ(f.ui().page.S6->text(), "3");
    EXPECT_FALSE(f.windowIcon().isNull());
    EXPECT_FALSE(f.viewer()->windowIcon().availableSizes().isEmpty());
}

// Uses the fixture's desktop, which records the address opened and the title and filter of the
// file dialog instead of showing anything.
TEST_F(WindowTest, LatestAndTheBackgroundBrowseFilter) {
    m_form->LatestClick();
    ASSERT_EQ(m_desktop.opened.size(), 1u);
    // A result of 0 from rfind with start position 0 means that the text begins with the prefix.
    EXPECT_EQ(m_desktop.opened[0].rfind("https://", 0), 0u);
    m_desktop.openAnswer = "/pictures/tile.png";
    // The box has to be clear beforehand, or the check after browsing would not show that choosing
    // a picture ticked it.
    EXPECT_FALSE(m_form->ui().options.DoTile->isChecked());
    m_form->ui().options.TileFile->button()->click();
    EXPECT_EQ(m_form->ui().options.TileFile->fileName(), "/pictures/tile.png");
    EXPECT_EQ(m_desktop.openTitle, "Background picture");
    // A picture chosen is one wanted on the page.
    EXPECT_TRUE(m_form->ui().options.DoTile->isChecked());
    EXPECT_EQ(m_desktop.openFilter.rfind("All (*.mos;", 0), 0u);
    EXPECT_NE(m_desktop.openFilter.find(";*.gif;*.jpc;"), std::string::npos);
}

// Where no program answers, the window says where the page and the manual are, and keeps it.
TEST_F(WindowTest, LatestAndTheManualSayWhereTheyAreWhenNothingOpensThem) {
    TForm1& f = *m_form;
    const OptionsPanel& options = f.ui().options;
    options.Manual1->trigger();
    EXPECT_EQ(m_desktop.opened, std::vector<std::string>{"man:quorlen"});
    EXPECT_TRUE(m_desktop.messages.empty());

    // The desktop still records each attempt when nothing answers. The manual's address from above
    // is entry 0, so the page that Latest tried is entry 1, and the message must name that same
    // address.
    m_desktop.openAnswers = false;
    options.Latest->click();
    options.Manual1->trigger();
    ASSERT_EQ(m_desktop.messages.size(), 2u);
    EXPECT_EQ(m_desktop.messages[0],
              "No web browser opened the project's page. It is at " + m_desktop.opened[1]);
    // The command reads the page this copy of the program has: installed, or in its sources.
    const std::string inSources =
        "man -l " + (fs::path(QUORLEN_SOURCE_DIR) / "data/man/quorlen.1").string();
    EXPECT_TRUE(m_desktop.messages[1].find("Type man quorlen ") != std::string::npos ||
                m_desktop.messages[1].find("Type " + inSources + " ") != std::string::npos)
        << m_desktop.messages[1];
    // The log must hold both texts in the order they were shown, and nothing besides.
    EXPECT_EQ(f.messages().entries(), QStringList({QString::fromStdString(m_desktop.messages[0]),
                                                   QString::fromStdString(m_desktop.messages[1])}));
}

TEST_F(WindowTest, AboutGivesTheVersionAndTheLicence) {
    m_form->ui().options.About1->trigger();
    ASSERT_EQ(m_desktop.messages.size(), 1u);
    EXPECT_NE(m_desktop.messages[0].find(kVersion), std::string::npos) << m_desktop.messages[0];
    // The licence as the package's copyright file gives it.
    const std::string copyright =
        testing_support::readFile(fs::path(QUORLEN_SOURCE_DIR) / "data/doc/copyright");
    const std::string holder = "2026 Quorlen maintainers";
    // Checked in the file first: if the holder's line there changes, the test stops here and
    // points at the file and not at the box.
    ASSERT_NE(copyright.find("Copyright: " + holder), std::string::npos);
    // In the file the sentence runs over two lines, and the second begins with a space. The box
    // has it on one line, which is why the two searches differ.
    ASSERT_NE(copyright.find("not published\n under a free software licence"), std::string::npos);
    EXPECT_NE(m_desktop.details[0].find(holder), std::string::npos);
    EXPECT_NE(m_desktop.details[0].find("not published under a free software licence"),
              std::string::npos);
    // The licence file it names is there to be read.
    const std::string& detail = m_desktop.details[0];
    const std::size_t named = detail.find("The licence: ");
    ASSERT_NE(named, std::string::npos) << detail;
    // Cuts the path out of the sentence. The marker is 13 characters long, so if it begins at 40
    // the path begins at 53 and runs up to ". The manual". Without that ending the cut would take
    // the rest of the text, and no such file would exist.
    const std::size_t from = named + std::string("The licence: ").size();
    EXPECT_TRUE(fs::exists(detail.substr(from, detail.find(". The manual", from) - from)))
        << detail;
}

// The log lists failures, notes and results as they come, and copies them as text.
TEST_F(WindowTest, TheMessagesWindowListsWhatTheWindowToldAndCopiesIt) {
    TForm1& f = *m_form;
    m_desktop.openAnswers = false;
    // Fails before the messages window has been made, so its list must also show what was logged
    // earlier.
    f.LatestClick();
    f.ui().options.Messages1->trigger();
    MessagesDialog* dialog = f.messagesDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->list()->count(), 1);
    // A page with a photograph that fails: the list follows while it is open.
    const std::string text = (m_folder / "text.jpg").string();
    // The name ends in .jpg but the content is plain text, so the file gets into the list and
    // fails only when the page loads it.
    testing_support::writeFile(text, "not a photograph");
    drop({QString::fromStdString(text)});
    f.Button1Click();
    ASSERT_EQ(dialog->list()->count(), 2);
    EXPECT_TRUE(dialog->list()->item(1)->text().startsWith(
        QString::fromStdString("File: [1] " + text + " failed to load: ")));

    dialog->copy();  // nothing chosen: all of them
    EXPECT_EQ(m_desktop.clipboard["text/plain"], f.messages().text().toStdString());
    EXPECT_NE(m_desktop.clipboard["text/plain"].find('\n'), std::string::npos);
    // With an entry selected, the copy holds that entry alone and replaces the whole log on the
    // clipboard.
    dialog->list()->item(1)->setSelected(true);
    dialog->copy();
    EXPECT_EQ(m_desktop.clipboard["text/plain"], dialog->list()->item(1)->text().toStdString());
    // Opened again, it is the same window.
    f.ui().options.Messages1->trigger();
    EXPECT_EQ(f.messagesDialog(), dialog);
}

// Whichever part of the window shows a box, the log keeps its text.
TEST_F(WindowTest, EveryBoxTheWindowShowsIsInTheLog) {
    TForm1& f = *m_form;
    const std::function<void()> boxes[] = {
        [&] {  // the list: pasted lines that name nothing
            m_desktop.clipboard["text/plain"] = "no such photograph\n";
            f.Pastefiles1Click();
        },
        [&] {  // the settings: a preset naming what is no setting
            const fs::path preset = m_folder / "odd.quorlen";
            // The file has one known setting and one unknown, so the message can come only from
            // the unknown name and not from an unreadable file.
            testing_support::writeFile(preset, "[Quorlen]\ncolumns=4\nno-such-setting=1\n");
            m_desktop.openAnswer = preset.string();
            f.loadSettings();
        },
        [&] {  // the window itself: no browser for Latest
            m_desktop.openAnswers = false;
            f.LatestClick();
        },
    };
    for (const auto& box : boxes) {
        const std::size_t before = m_desktop.messages.size();
        box();
        // Exactly one new box is required. With none, the last message would be an older one and
        // the comparison below could pass on it.
        ASSERT_EQ(m_desktop.messages.size(), before + 1);
        EXPECT_EQ(f.messages().entries().back().toStdString(), m_desktop.messages.back());
    }
}

// Adds five messages more than the log keeps, numbered from 0. If it kept 3, the numbers 0 to 7
// would go in and 5, 6 and 7 would stay, so the first is "5" whatever the limit is.
TEST(MessageLogTest, KeepsTheLatestMessagesOfALongRun) {
    MessageLog log;
    for (qsizetype i = 0; i < MessageLog::kKept + 5; ++i) {
        log.add(QString::number(i));
    }
    // An empty text is not stored. If it were, it would push out "5" and stand last itself.
    log.add(QString());
    ASSERT_EQ(log.entries().size(), MessageLog::kKept);
    EXPECT_EQ(log.entries().front(), "5");
    EXPECT_EQ(log.entries().back(), QString::number(MessageLog::kKept + 4));
}

// Every key of the window works one command: the designed list's keys, the window's own.
TEST_F(WindowTest, EveryKeyOfTheWindowIsItsOwnAndTheTipsTellThem) {
    TForm1& f = *m_form;
    std::map<QString, std::string> keys;
    const auto take = [&keys](const QKeySequence& key, const std::string& what) {
        // Many controls have no key. Without this return the second of them would count as a clash
        // with the first.
        if (key.isEmpty()) {
            return;
        }
        // emplace leaves an existing entry alone and returns it with false, so the failure text
        // can name both holders of the key.
        const auto [at, fresh] = keys.emplace(key.toString(), what);
        EXPECT_TRUE(fresh) << key.toString().toStdString() << ": " << what << " and " << at->second;
    };
    for (const QAction* action : f.findChildren<QAction*>()) {
        take(action->shortcut(), action->text().toStdString());
    }
    for (const QAbstractButton* button : f.findChildren<QAbstractButton*>()) {
        take(button->shortcut(), button->text().toStdString());
    }
    for (const QShortcut* shortcut : f.findChildren<QShortcut*>()) {
        take(shortcut->key(), "a shortcut");
    }
    const RunPanel& run = f.ui().run;
    const OptionsPanel& options = f.ui().options;
    struct {
        QWidget* control;
        QKeySequence key;
        QString hint;  // the designed hint, still the one panel 1 shows
    } const tips[] = {
        {run.Button1, QKeySequence(Qt::CTRL | Qt::Key_Return), "Create/continue photo strip pages"},
        {run.Button5, QKeySequence::Save, ""},
        {options.Print1, QKeySequence::Print, "Print every page of the run"},
        {run.SaveAll, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
         "Save every page of the run, each with its image map and thumbnail, and an index of "
         "them"},
        {options.SettingsButton, QKeySequence(Qt::ALT | Qt::Key_S),
         "Save, load or reset every setting of the window"},
    };
    for (const auto& tip : tips) {
        // The map is keyed by the portable spelling of a key, the default of toString. Tooltips
        // use the platform's own spelling, which can differ, so the next check asks for the native
        // text.
        EXPECT_TRUE(keys.contains(tip.key.toString())) << tip.key.toString().toStdString();
        EXPECT_TRUE(tip.control->toolTip().contains(tip.key.toString(QKeySequence::NativeText)))
            << tip.control->toolTip().toStdString();
        // The key belongs to the tooltip alone. The hint for the status bar must stay as designed,
        // even where it is empty as for Button5.
        EXPECT_EQ(hintFor(tip.control), tip.hint);
    }
    for (const char* key :
         {"Ctrl+A", "Ctrl+Del", "Ctrl+Up", "Ctrl+Down", "Ctrl+C", "Ctrl+V", "Ctrl+M", "F1"}) {
        EXPECT_TRUE(keys.contains(QKeySequence(key).toString())) << key;
    }
    // Ctrl+Return composes, as GO does.
    dropPhotos(2);
    f.show();
    f.activateWindow();
    // Qt delivers a window's shortcuts only while that window is active, so being visible would
    // not be enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The key goes to a text field, which shows that the command works while the focus is away
    // from its button.
    QTest::keyClick(f.ui().page.Edit1, Qt::Key_Return, Qt::ControlModifier);
    // A button's key clicks it as the pointer would, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.preview() != nullptr; }, 5000));
    // Ctrl+O adds photographs wherever the focus is, not only in the list.
    QTest::keyClick(f.ui().page.Edit1, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(m_desktop.openTitle, "Add photographs");
    // Shift+F10 on the list opens its menu, as the Menu key does.
    QListView* list = f.ui().list.FilesList;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.ui().list.PopupMenu2->isVisible(); }, 5000));
    // An open popup menu takes the keyboard and the pointer, so it is closed before the test ends.
    f.ui().list.PopupMenu2->close();
}

// Sets off a command the way a user does: through its button, menu action or list.
void click(QObject* trigger) {
    if (auto* button = qobject_cast<QAbstractButton*>(trigger)) {
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        button->click();
    } else if (auto* action = qobject_cast<QAction*>(trigger)) {
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(trigger)) {
        // Uses the view's current row, so the caller has to select one first.
        emit view->doubleClicked(view->currentIndex());
    } else {
        FAIL() << "a command with an unknown kind of trigger";
    }
}

// Makes each command of the window's table fail once and expects exactly one error box from it. A
// command must be listed either with a way to make it fail or among those that cannot, so adding
// one to the table without listing it here breaks the test.
TEST_F(WindowTest, EveryCommandShowsItsFailureInTheErrorBox) {
    TForm1& f = *m_form;
    RunPanel& run = f.ui().run;
    OptionsPanel& options = f.ui().options;
    const std::string a = photo("a.jpg", 40, 30);
    drop({QString::fromStdString(a)});
    // Composes a page first, for the commands that are given one to work on before their desktop
    // call is refused.
    auto page = [&] { f.Button1Click(); };
    // Opens the first photograph as a double click would, for the command that acts on the one in
    // view.
    auto photograph = [&] {
        f.fileList().setCurrentRow(0);
        f.FilesListDblClick();
    };
    struct Case {
        QObject* trigger;
        // Runs before any call is set to fail, so whatever the set-up needs from the desktop still
        // works.
        std::function<void()> setUp;
        std::string failingCall;  // empty: the list's damaged file fails by itself
    };
    const std::vector<Case> failing = {
        {run.Button1, [&] { options.Copyit->setChecked(true); }, "copyImage"},
        {options.Copyit,
         [&] {
             // The cases share one window, and the case before left Copyit checked. It is cleared
             // after the page is composed, so that the click turns it on with a page already there
             // to copy.
             page();
             options.Copyit->setChecked(false);
         },
         "copyImage"},
        {options.Button2, [] {}, "chooseFont"},
        {f.ui().page.Button11, [] {}, "chooseFont"},
        {run.Button4, page, "temporaryFolder"},
        {run.Button5, page, "chooseSaveFile"},
        {f.ui().preview.Button8,
         [&] {
             photograph();
             m_desktop.confirmAnswer = true;
         },
         "confirm"},
        {options.Latest, [] {}, "openDocument"},
        {f.ui().list.KeepRated1, [] {}, "chooseItem"},
        {f.ui().list.KeepLabelled1, [] {}, "chooseItem"},
        {options.Print1, [] {}, "startPrinting"},
        {run.SaveAll, [] {}, "chooseSaveFile"},
        {f.ui().list.Copyfiles1, [] {}, "setClipboardFlavours"},
        {f.ui().list.Pastefiles1, [] {}, "clipboardFlavour"},
        {f.ui().list.AddPhotos1, [] {}, "chooseOpenFiles"},
        {f.ui().list.AddFolder1, [] {}, "chooseFolder"},
        {options.SaveSettings1, [] {}, "chooseSaveFile"},
        {options.LoadSettings1, [] {}, "chooseOpenFile"},
        {options.ResetSettings1, [] {}, "screenMetrics"},
        {options.Manual1, [] {}, "openDocument"},
        {options.About1, [] {}, "showMessage"},
        {f.ui().list.FilesList,
         [&] {
             // The added file does not exist. It is made the current row because the double click
             // that follows acts on that row.
             f.fileList().append({(m_folder / "missing.jpg").string()});
             f.fileList().setCurrentRow(f.fileList().count() - 1);
         },
         ""},
    };
    // Commands with nothing that can fail on their own.
    const std::vector<QObject*> cannotFail = {run.Button3,
                                              run.Button9,
                                              run.Button10,
                                              f.ui().preview.Button6,
                                              f.ui().preview.Button7,
                                              f.ui().list.Selectall1,
                                              f.ui().list.Delete1,
                                              f.ui().list.Moveafileup1,
                                              f.ui().list.Moveafiledown1,
                                              f.ui().list.SortByName1,
                                              f.ui().list.SortByDate1,
                                              f.ui().list.SortByFileDate1,
                                              f.ui().list.SortByRating1,
                                              f.ui().list.Reverse1,
                                              options.Messages1};

    // A shipped preset that cannot be read says so.
    std::vector<Case> withPresets = failing;
    for (QAction* preset : options.FilmPresetActions) {
        withPresets.push_back({preset,
                               [this, preset] {
                                   preset->setData(
                                       QString::fromStdString((m_folder / "gone.conf").string()));
                               },
                               ""});
    }
    std::set<QObject*> listed(cannotFail.begin(), cannotFail.end());
    for (const Case& c : withPresets) {
        listed.insert(c.trigger);
    }
    std::set<QObject*> table;
    for (const CommandRow& row : f.commands().rows()) {
        table.insert(row.trigger);
    }
    // Equality works both ways: a command missing from the lists fails, and so does a listed
    // trigger that is no longer in the table.
    EXPECT_EQ(table, listed) << "every command needs a failing set-up or a reason it cannot fail";

    for (const Case& c : withPresets) {
        c.setUp();
        // Cleared after the set-up, so that only errors from the command itself are counted.
        m_desktop.errors.clear();
        if (!c.failingCall.empty()) {
            m_desktop.failing = {c.failingCall};
        }
        click(c.trigger);
        // Cleared at once, or the next case's set-up would meet the same refusal.
        m_desktop.failing.clear();
        ASSERT_EQ(m_desktop.errors.size(), 1u) << c.failingCall;
        // Cases that fail by a damaged or missing file have no fixed text to compare; for them one
        // error box is enough.
        if (!c.failingCall.empty()) {
            EXPECT_EQ(m_desktop.errors[0], "The desktop refused " + c.failingCall);
        }
    }
}

// Tab goes through the controls in the order the designed window made them, whichever part of
// the window owns them.
TEST_F(WindowTest, TabFollowsTheDesignedOrder) {
    const Unit1Ui& ui = m_form->ui();
    const PagePanel& p = ui.page;
    const RunPanel& r = ui.run;
    const PreviewPanel& v = ui.preview;
    const OptionsPanel& o = ui.options;
    const std::vector<QWidget*> designed = {p.SBtn,
                                            p.LBtn,
                                            p.PBtn,
                                            p.ZBtn,
                                            p.S7,
                                            p.S8,
                                            p.PaperButton,
                                            p.SpinEdit1,
                                            p.SpinEdit2,
                                            p.SpinEdit3,
                                            p.singrow,
                                            p.AddCap,
                                            p.Edit1,
                                            p.Button11,
                                            ui.list.FilesList,
                                            v.Button6,
                                            v.Button7,
                                            v.Button8,
                                            r.Button1,
                                            r.Button3,
                                            r.Button9,
                                            r.Button10,
                                            r.Button4,
                                            r.Button5,
                                            r.LocView,
                                            r.Mapit,
                                            o.Filters,
                                            o.Sharpit,
                                            o.Copyit,
                                            o.PageNum,
                                            o.T3,
                                            o.T1,
                                            o.T2,
                                            o.T4,
                                            o.Button2,
                                            o.TextColourAuto,
                                            o.BackColor,
                                            o.DoTile,
                                            o.Upright,
                                            o.TileFile,
                                            o.NBorder,
                                            o.RBorder,
                                            o.SBorder,
                                            o.PBorder,
                                            o.BordColor,
                                            o.Latest,
                                            o.Resolution,
                                            o.SettingsButton,
                                            o.Print1,
                                            o.RelativeLinks,
                                            o.MapLinks,
                                            p.Margin,
                                            r.SaveAll,
                                            o.T5,
                                            o.LabelTemplate,
                                            o.ShowRating,
                                            o.ShowColourLabel,
                                            o.LayoutKind,
                                            o.CellRatio,
                                            o.PhotoFit,
                                            o.LabelPlace};
    // Each control that takes the focus by Tab, as the designed control it is part of.
    std::vector<QWidget*> order;
    // The chain is a ring, so the walk ends when it comes back to the form.
    for (QWidget* w = m_form->nextInFocusChain(); w != m_form.get(); w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == 0) {
            continue;
        }
        QWidget* control = w;
        // A compound control takes the focus through a child, such as the edit inside SpinEdit1,
        // so the walk climbs the parents until it meets a listed control. A widget with no listed
        // ancestor ends at null and is passed over.
        while (control != nullptr &&
               std::find(designed.begin(), designed.end(), control) == designed.end()) {
            control = control->parentWidget();
        }
        // Neighbouring parts of one control count once. A control the chain returns to later is
        // added again, and the comparison then fails.
        if (control != nullptr && (order.empty() || order.back() != control)) {
            order.push_back(control);
        }
    }
    EXPECT_EQ(order, designed);
}

// Enlarges the window by 200 by 150 and checks how far each widget moved or grew against its
// designed rectangle. The two amounts differ so that a mix-up of width and height would show.
TEST_F(WindowTest, ALargerWindowGivesTheListAndThePreviewTheRoom) {
    TForm1& f = *m_form;
    f.show();
    std::map<QWidget*, QRect> designed;
    for (const Unit1Ui::Growth& g : f.ui().growth) {
        EXPECT_EQ(g.widget->geometry(), g.designed);  // the designed size: all in place
        designed[g.widget] = g.designed;
    }
    f.resize(kDesignedWidth + 200, kDesignedHeight + 150);
    // Both helpers look the widget up in the map of designed rectangles, so they are meant for
    // widgets in the growth list; any other would be measured from an empty rectangle.
    const auto moved = [&](QWidget* w) { return w->geometry().topLeft() - designed[w].topLeft(); };
    const auto grown = [&](QWidget* w) {
        return QPoint(w->width() - designed[w].width(), w->height() - designed[w].height());
    };
    EXPECT_EQ(grown(f.ui().list.FilesList), QPoint(0, 150));
    EXPECT_EQ(grown(f.ui().preview.Panel2), QPoint(200, 150));
    EXPECT_EQ(grown(f.ui().preview.Image1), QPoint(200, 150));
    EXPECT_EQ(moved(f.ui().run.Button1), QPoint(0, 150));
    EXPECT_EQ(moved(f.ui().run.ProgressBar1), QPoint(0, 150));
    // Moves by the full extra width but by half of the extra height: 150 / 2 = 75.
    EXPECT_EQ(moved(f.ui().preview.Button7), QPoint(200, 75));
    EXPECT_EQ(moved(f.ui().options.Latest),
              QPoint(200, 0));  // within the options panel, moved down
    // The controls added beside the designed ones go where their neighbours go.
    const OptionsPanel& o = f.ui().options;
    EXPECT_EQ(moved(o.Resolution), moved(o.Latest));
    EXPECT_EQ(moved(o.ResolutionLabel), moved(o.Latest));
    for (QWidget* w : {static_cast<QWidget*>(o.Print1), static_cast<QWidget*>(o.RelativeLinks),
                       static_cast<QWidget*>(o.MapLinks), static_cast<QWidget*>(o.MapLinksLabel)}) {
        EXPECT_EQ(moved(w), QPoint(200, 150));
    }
    // QRect counts the bottom edge as the last row inside it, hence the 1 taken off the window's
    // height.
    EXPECT_EQ(f.ui().StatusBarGr1->geometry().bottom(), kDesignedHeight + 150 - 1);
    // Going back must restore each rectangle exactly, so positions may not gather rounding errors
    // from one resize to the next.
    f.resize(kDesignedWidth, kDesignedHeight);
    for (const Unit1Ui::Growth& g : f.ui().growth) {
        EXPECT_EQ(g.widget->geometry(), g.designed);
    }
}

TEST_F(WindowTest, TextsTooLongForTheirPlaceAreShortenedWithTheWholeTextAtHand) {
    TForm1& f = *m_form;
    OptionsPanel& options = f.ui().options;
    f.show();
    // The border colour's picker is narrow: its name is shortened, never cut mid-letter; the
    // wider background picker shows it whole.
    const QString shown = options.BordColor->shownText();
    // Either outcome is right, since the room needed depends on the font. When shortened, the text
    // ends in an ellipsis, and what stands before it must be the beginning of the name: "Cus"
    // followed by the ellipsis passes.
    EXPECT_TRUE(shown == "Custom" ||
                (shown.endsWith(QChar(0x2026)) && QString("Custom").startsWith(shown.chopped(1))))
        << shown.toStdString();
    EXPECT_EQ(options.BackColor->shownText(), options.BackColor->currentText());
    // A hint longer than its panel: shortened, whole in the tooltip and to whoever asks.
    const QString hint(200, QChar('x'));
    f.ShowLongHint(hint);
    QLabel* panel = f.ui().StatusBarGr1->panel(1);
    EXPECT_LT(panel->text().size(), hint.size());
    EXPECT_EQ(panel->toolTip(), hint);
    // panelText returns the full text and the label only what fits, so the tests that read hints
    // through panelText don't depend on the panel's width.
    EXPECT_EQ(f.ui().StatusBarGr1->panelText(1), hint);
    // The size panel grows for a long size rather than cut it.
    f.ui().StatusBarGr1->setPanelText(2, " Size: 16061pix x 16061pix");
    // sizeHint is the width the label needs for its text, so a panel at least that wide shows the
    // size uncut.
    EXPECT_GE(f.ui().StatusBarGr1->panel(2)->width(),
              f.ui().StatusBarGr1->panel(2)->sizeHint().width());
}

}  // namespace
}  // namespace quorlen
