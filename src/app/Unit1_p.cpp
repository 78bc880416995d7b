/*
 * Puts the main window's parts together and routes what the user does to them. The constructor
 * only creates the parts; buildCommands then fills the command table and connectControls joins the
 * controllers' signals. A command runs through runGuarded, which sends an error to the log and a
 * box, and then lets the settings controller know that something may have changed. Guarded calls
 * and plain input both start `pageCheck`, which compares the settings of the page shown with the
 * controls once the event loop is free.
 */
#include "Unit1_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <initializer_list>

#include "strip/watermark.h"
#include "version.h"

namespace quorlen {
namespace {

// Input that may have changed a setting of the window: a key or button let go, a wheel turned,
// the window back from a dialog.
class AfterInput final : public QObject {
public:
    // The window is the parent and deletes this object, and Qt drops the filter along with it.
    AfterInput(QWidget& window, std::function<void()> run)
        : QObject(&window), m_window(window), m_run(std::move(run)) {
        // Installed on the application, because a filter on the window would miss events sent to
        // the controls inside it.
        qApp->installEventFilter(this);
    }

protected:
    // Sees the event before the control does, so a setting it changes still has its old value
    // here; `run` must therefore put its work off, as checkPageSoon does. The event is passed on,
    // never swallowed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease ||
            type == QEvent::Wheel || type == QEvent::WindowActivate) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // Leaves out receivers that are no widgets and widgets of other windows, dialogs among
            // them. An event handed on from a child to its parent may pass here twice, which
            // merely restarts the timer.
            if (widget != nullptr && widget->window() == &m_window) {
                m_run();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& m_window;
    std::function<void()> m_run;
};

}  // namespace

// Members are made in the order the struct declares them, and the later ones lean on the earlier:
// `run` and `preview` keep to panels of `ui`, `preview` needs `viewer`, and `settings` needs
// `preview`. Moving a declaration can hand over a part that does not exist yet.
TForm1::Private::Private(TForm1& owner, DesktopServices& services)
    : form(owner),
      desktop(services),
      viewer(new TForm2(&owner)),
      ui(&owner, services),
      list(services),
      run(ui.page, ui.run, services),
      preview(ui.preview, *viewer, services),
      settings(
          services, preview, [this] { return readSettings(ui); },
          [this](const StripSettings& s) { writeSettings(ui, s); }),
      status(*ui.StatusBarGr1, owner),
      // A command may change what no control tells of: a font, the save dialog's last choice.
      commands([this](const std::function<void()>& command) {
          // runGuarded swallows standard exceptions, so the settings are also reported as changed
          // after a command that failed halfway.
          runGuarded(command);
          settings.changed();
      }),
      watermarkText(kDefaultWatermark) {}

// Fills the table with one row for each button, menu entry and preset. The closures read look(),
// the file list and the watermark text when the command runs, not when the row is made, so they
// work with the window as it is then.
void TForm1::Private::buildCommands() {
    // Condition for the three preview buttons: a picture must be showing and the path it came from
    // must be known. It is asked again when the preview reports a change.
    const auto photograph = [this] {
        return preview.hasPicture() && !preview.recordedPath().empty();
    };
    // Binds a TForm1 handler to this window, so that handlers and lambdas fit the same kind of
    // row.
    const auto forward = [this](void (TForm1::*handler)()) {
        return [this, handler] { (form.*handler)(); };
    };
    // One whole run at a time; GO goes on beside it.
    const auto noWholeRun = [this] { return !run.wholeRunGoing(); };
    const RunPanel& r = ui.run;
    const FileListPanel& l = ui.list;
    const OptionsPanel& o = ui.options;
    for (CommandRow row : std::initializer_list<CommandRow>{
             {r.Button1, forward(&TForm1::Button1Click), true},
             {r.Button3, forward(&TForm1::Button3Click), true},
             {r.Button9, forward(&TForm1::Button9Click), true},
             {r.Button10, forward(&TForm1::Button10Click), true},
             {ui.page.Button11, forward(&TForm1::Button11Click), true},
             {o.Button2, forward(&TForm1::Button2Click)},
             {r.Button4, forward(&TForm1::Button4Click)},
             {r.Button5, forward(&TForm1::Button5Click)},
             {ui.preview.Button6, forward(&TForm1::Button6Click), false, photograph},
             {ui.preview.Button7, forward(&TForm1::Button7Click), false, photograph},
             {ui.preview.Button8, forward(&TForm1::Button8Click), false, photograph},
             {o.Latest, forward(&TForm1::LatestClick)},
             {o.Copyit, forward(&TForm1::CopyitClick)},
             {o.Print1, [this] { run.print(look(), list.files(), watermarkText, list.metadata()); },
              true, noWholeRun},
             {r.SaveAll,
              [this] { run.saveAllPages(look(), list.files(), watermarkText, list.metadata()); },
              true, noWholeRun},
             {l.FilesList, forward(&TForm1::FilesListDblClick)},
             {l.Selectall1, forward(&TForm1::Selectall1Click), true},
             {l.Delete1, forward(&TForm1::Delete1Click), true},
             {l.Moveafileup1, forward(&TForm1::Moveafileup1Click), true},
             {l.Moveafiledown1, forward(&TForm1::Moveafiledown1Click), true},
             {l.Copyfiles1, forward(&TForm1::Copyfiles1Click)},
             {l.Pastefiles1, forward(&TForm1::Pastefiles1Click), true},
             {l.AddPhotos1, [this] { list.addPhotographs(); }, true},
             {l.AddFolder1, [this] { list.addFolder(); }, true},
             {l.SortByName1, [this] { list.sortBy(SortOrder::Name); }, true},
             {l.SortByDate1, [this] { list.sortBy(SortOrder::DateTaken); }, true},
             {l.SortByFileDate1, [this] { list.sortBy(SortOrder::FileDate); }, true},
             {l.SortByRating1, [this] { list.sortBy(SortOrder::Rating); }, true},
             {l.KeepRated1, forward(&TForm1::KeepRated1Click), true},
             {l.KeepLabelled1, forward(&TForm1::KeepLabelled1Click), true},
             {l.Reverse1, [this] { list.reverse(); }, true},
             {o.SaveSettings1, [this] { settings.save(); }},
             {o.LoadSettings1, forward(&TForm1::loadSettings), true},
             {o.ResetSettings1, forward(&TForm1::resetSettings), true},
             {o.Messages1, [this] { showMessages(); }},
             {o.Manual1, [this] { openManual(); }},
             {o.About1, [this] { showAbout(); }},
         }) {
        // The elements of an initializer_list are const; `row` is the loop's own copy and can be
        // moved from.
        commands.add(std::move(row));
    }
    // Each shipped preset's file is its action's data, read when it is chosen.
    for (QAction* preset : o.FilmPresetActions) {
        commands.add(
            {preset,
             [this, preset] { form.loadSettingsFile(preset->data().toString().toStdString()); },
             true});
    }
    // The same controls that recalculate the page are held still while one is being composed.
    commands.lockWhileComposing(ui.layoutControls());
    commands.enableWhen(o.CellRatio, [this] { return cellRatioApplies(ui.options); });
    commands.enableWhen(o.PhotoFit, [this] { return fitApplies(ui.options); });
    commands.wire(&wiring);
    // Lets the preview have the whole run saved as a PDF without knowing the run controller or the
    // list; the list, look and watermark text are fetched at the time of the call.
    preview.saveRun = [this](const std::string& file) {
        run.savePdf(file, look(), list.files(), watermarkText, list.metadata());
    };
}

// Layout-relevant controls recalculate the page; drops, pastes and deletions write the count,
// which recalculates when it changes.
void TForm1::Private::connectControls() {
    // Guarded because the call starts from a control's signal, with no command around it to catch
    // an error.
    onLayoutChange(ui, &wiring, [this] { runGuarded([this] { form.SpinEdit1Change(); }); });
    QObject::connect(&list, &FileListController::countWritten, &wiring,
                     [this](int count) { run.showFileCount(count); });
    // The inner lambda may hold `done` and `total` by reference, since runGuarded calls it before
    // returning.
    QObject::connect(
        &list, &FileListController::sortProgress, &wiring,
        [this](int done, int total) { runGuarded([&] { run.showSortProgress(done, total); }); });
    // Drops do not go through the command table, so they are switched off separately to keep the
    // list from changing under a page being composed. Qt calls slots in the order they were
    // connected, so this runs before the followList connection to the same signal further down.
    QObject::connect(&run, &RunController::composingChanged, &wiring, [this](bool composing) {
        commands.update(composing);
        list.setDropsEnabled(!composing);
    });
    QObject::connect(&run, &RunController::titleChanged, &form, &QWidget::setWindowTitle);
    QObject::connect(&run, &RunController::counterChanged, &preview,
                     &PreviewController::showFileLabel);
    QObject::connect(&run, &RunController::sizesChanged, &status, &StatusController::showSizes);
    // Damage and warnings go to note and not to tell, so that a bad photograph does not hold up a
    // run with a message box.
    QObject::connect(&run, &RunController::photoDamaged, &wiring,
                     [this](const QString& message) { note(message); });
    QObject::connect(&run, &RunController::photoWarning, &wiring,
                     [this](const QString& message) { note(message); });
    QObject::connect(&run, &RunController::told, &log, &MessageLog::add);
    // The state noWholeRun asks about has changed, so Print1 and SaveAll have to be judged again.
    QObject::connect(&run, &RunController::wholeRunChanged, &wiring,
                     [this] { commands.refresh(); });
    QObject::connect(&list, &FileListController::told, &log, &MessageLog::add);
    // The title follows the list: after an edit, and after a page that ran while it changed.
    const auto followList = [this] { run.followList(list.files()); };
    FileListModel* model = list.model();
    QObject::connect(model, &QAbstractItemModel::modelReset, &wiring, followList);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &wiring, followList);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &wiring, followList);
    QObject::connect(model, &QAbstractItemModel::dataChanged, &wiring, followList);
    QObject::connect(&run, &RunController::composingChanged, &wiring, [followList](bool composing) {
        if (!composing) {
            followList();
        }
    });
    // With a single shot and no delay, the check runs once when control returns to the event loop.
    // Several requests during one event become one check, and by then the control has taken the
    // input in.
    pageCheck.setSingleShot(true);
    pageCheck.setInterval(0);
    QObject::connect(&pageCheck, &QTimer::timeout, &wiring,
                     [this] { preview.checkSettings(readSettings(ui)); });
    // No pointer is kept: the form given to it is its parent and deletes it.
    new AfterInput(form, [this] { checkPageSoon(); });
    QObject::connect(&list, &FileListController::picksKept, &wiring,
                     [this](const FileListController::KeptPicks& kept) { tellKept(kept); });
    QObject::connect(&preview, &PreviewController::photoDamaged, &wiring,
                     [this](const QString& message) { note(message); });
    QObject::connect(&preview, &PreviewController::photoWarning, &wiring,
                     [this](const QString& message) { note(message); });
    // The preview buttons depend on the picture shown, so their condition is asked again.
    QObject::connect(&preview, &PreviewController::changed, &wiring,
                     [this] { commands.refresh(); });
    QObject::connect(ui.options.Upright, &QCheckBox::toggled, &wiring,
                     [this](bool upright) { runGuarded([&] { preview.setUpright(upright); }); });
    QObject::connect(ui.options.TextColourAuto, &QCheckBox::toggled, &wiring,
                     [this] { showFont(false); });
    QObject::connect(&preview, &PreviewController::doubleClicked, &wiring,
                     [this] { form.Image1DblClick(); });
    // A plain callback, not a signal, so there is no context object to disconnect it.
    ui.list.FileDrop1->OnDrop = [this](TFileDrop& drop) { form.FileDrop1Drop(drop); };
    settings.keepChanges(&form, [this](const std::function<void()>& f) { runGuarded(f); });
}

// Standard exceptions end here; others pass through. Calls can nest, for example when a command
// changes a control whose signal is guarded too: the inner call then reports the error and the
// outer command carries on as if nothing had failed.
void TForm1::Private::runGuarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        // Logged first, so the entry is already there while the error box is open.
        log.add(QString::fromStdString(error.what()));
        desktop.showError(error.what());
    }
    // Also reached after an error, since the command may have changed a setting before it failed.
    checkPageSoon();
}

// For messages the user should not miss; results and warnings that need no box go through note.
void TForm1::Private::tell(const QString& message) {
    log.add(message);
    desktop.showMessage(message.toStdString());
}

void TForm1::Private::note(const QString& message) {
    log.add(message);
    status.showNote(message);
}

void TForm1::Private::showMessages() {
    // Made at the first call and then kept, with the form as its parent. Later calls bring the
    // same window to the front.
    if (messages == nullptr) {
        messages = new MessagesDialog(log, desktop, &form);
    }
    messages->show();
    messages->raise();
    messages->activateWindow();
}

void TForm1::Private::openLatest() {
    // When no browser takes the address, the message spells it out so that the user can copy it.
    if (!desktop.openDocument(QUORLEN_PRODUCT_URL)) {
        tell(QCoreApplication::translate("TForm1",
                                         "No web browser opened the project's page. It is at %1")
                 .arg(QStringLiteral(QUORLEN_PRODUCT_URL)));
    }
}

namespace {

// The installed file, else the one in the sources for a program run from its build; empty when
// neither is there (a copy of the program on its own).
QString installedOrInSources(const QString& installed, const QString& inSources) {
    if (QFileInfo::exists(installed)) {
        return installed;
    }
    // QUORLEN_SOURCE_DIR has to be a string literal, as it is joined to the slash at compile time;
    // `inSources` is relative to it.
    const QString source = QStringLiteral(QUORLEN_SOURCE_DIR "/") + inSources;
    return QFileInfo::exists(source) ? source : QString();
}

QString manualCommand() {
    const QString page = installedOrInSources(QStringLiteral(QUORLEN_MAN_PAGE),
                                              QStringLiteral("data/man/quorlen.1"));
    // An installed page is found by name. A page in the sources needs `man -l` with its path,
    // because man does not search there. With neither present the plain name is still given, so
    // the result is never empty.
    return page.isEmpty() || page == QStringLiteral(QUORLEN_MAN_PAGE)
               ? QStringLiteral("man quorlen")
               : QStringLiteral("man -l ") + page;
}

// Where the licence and the manual are, as far as this copy of the program can find them.
QString aboutWhere() {
    const QString copyright = installedOrInSources(QStringLiteral(QUORLEN_DOC_DIR "/copyright"),
                                                   QStringLiteral("data/doc/copyright"));
    // Both texts begin with a space because showAbout appends them to its own last sentence.
    // Passing both values to one arg call fills the places in a single pass, so a percent sign in
    // the first path is not taken for a placeholder.
    return copyright.isEmpty()
               ? QCoreApplication::translate("TForm1", " The manual: %1.").arg(manualCommand())
               : QCoreApplication::translate("TForm1", " The licence: %1. The manual: %2.")
                     .arg(copyright, manualCommand());
}

}  // namespace

void TForm1::Private::openManual() {
    // Tries a viewer for man: addresses first, and falls back to naming the terminal command that
    // fits this copy.
    if (!desktop.openDocument("man:quorlen")) {
        tell(QCoreApplication::translate(
                 "TForm1", "No program opened the manual. Type %1 in a terminal to read it.")
                 .arg(manualCommand()));
    }
}

void TForm1::Private::showAbout() {
    desktop.showDetailedMessage(
        QCoreApplication::translate("TForm1", "Quorlen %1: contact sheets of photographs")
            .arg(QString::fromUtf8(kVersion))
            .toStdString(),
        QCoreApplication::translate(
            "TForm1",
            "Copyright 2026 Quorlen maintainers. All rights reserved: Quorlen is its "
            "maintainers' own work and is not published under a free software licence.")
                .toStdString() +
            aboutWhere().toStdString());
}

// Reads the controls afresh at each call, so a run begins with the settings on show at that
// moment.
PageLook TForm1::Private::look() const {
    // A page is a document: its system colours are the classic table's, as the command line's
    // are, whatever the desktop's theme.
    return PageLook{readSettings(ui)};
}

// writeSettings keeps the layout controls silent, so the recalculation has to be called for here,
// once, after all values are in. Errors are not caught here and go to the caller.
void TForm1::Private::showSettings(const StripSettings& s) {
    writeSettings(ui, s);
    showFont(false);
    form.SpinEdit1Change();
    checkPageSoon();
}

std::optional<std::size_t> TForm1::Private::askKeep(const QString& label,
                                                    const std::vector<std::string>& items,
                                                    int initial) {
    const auto chosen =
        desktop.chooseItem(QCoreApplication::translate("TForm1", "Keep photographs").toStdString(),
                           label.toStdString(), items, initial);
    // Cancelling and an index outside the list both count as no choice: with three items 0 to 2
    // pass and 3 does not, and an empty list accepts nothing. The test for negative values has to
    // come before the cast to an unsigned type.
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(items.size())) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*chosen);
}

void TForm1::Private::keepPicks(const PickFilter& picks, const QString& what) {
    // Stored before the list starts choosing, because tellKept reads it when picksKept arrives,
    // whether during this call or later. A further call replaces the wording.
    keepWhat = what;
    list.keepPicks(picks);
}

// Answers picksKept with what became of the list. If some photographs stayed, the hint panel says
// how many: 3 kept and 9 removed, with the wording "rated at least 3 stars", gives "Kept 3 of 12
// photographs rated at least 3 stars".
void TForm1::Private::tellKept(const FileListController::KeptPicks& result) {
    const QString& what = keepWhat;
    const auto total = static_cast<qulonglong>(result.kept + result.removed);
    if (total == 0) {
        return;
    }
    QString told;
    // When nothing matches, a box says so, since the list looks just as before and a short note
    // could be overlooked. `told` then stays empty.
    if (result.kept == 0) {
        tell((total == 1
                  ? QCoreApplication::translate(
                        "TForm1", "The photograph is not %1: the list is left as it is.")
                        .arg(what)
                  : QCoreApplication::translate(
                        "TForm1", "None of the %1 photographs is %2: the list is left as it is.")
                        .arg(total)
                        .arg(what)));
    } else {
        // Short enough for the hint panel; the menu says the files stay.
        told = QCoreApplication::translate("TForm1", "Kept %1 of %2 photographs %3")
                   .arg(static_cast<qulonglong>(result.kept))
                   .arg(total)
                   .arg(what);
    }
    // The first warning follows the result after a full stop, or stands alone when the box has
    // already given the result. With three warnings the text ends in " (and 2 more)".
    if (!result.warnings.empty()) {
        told += (told.isEmpty() ? "" : ". ") + QString::fromStdString(result.warnings.front());
        if (result.warnings.size() > 1) {
            told += QCoreApplication::translate("TForm1", " (and %1 more)")
                        .arg(static_cast<qulonglong>(result.warnings.size() - 1));
        }
    }
    // Empty only when nothing was kept and nothing was warned of; tell has logged that case
    // already.
    if (!told.isEmpty()) {
        note(told);
    }
    // The hint panel has room for one warning; the log keeps every one.
    for (std::size_t i = 1; i < result.warnings.size(); ++i) {
        // Starts at the second warning, because the first went into the log as part of the note.
        log.add(QString::fromStdString(result.warnings[i]));
    }
}

}  // namespace quorlen
