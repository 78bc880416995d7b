#pragma once

// The main window's parts, behind TForm1: its controls in panels, the controller that owns each
// panel, and the command table; Unit1_p.cpp puts them together.

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "FileListController.h"
#include "Messages.h"
#include "PreviewController.h"
#include "RunController.h"
#include "SettingsController.h"
#include "StatusController.h"
#include "Unit1.h"
#include "Unit1Ui.h"
#include "Unit2.h"
#include "desktop/desktop.h"

namespace quorlen {

struct TForm1::Private {
    Private(TForm1& owner, DesktopServices& services);

    // Every command into the table, and the controllers' signals to those they concern.
    void buildCommands();
    void connectControls();
    // Runs a command; its error goes to the error box.
    void runGuarded(const std::function<void()>& command);
    // The page's look as the controls set it, with the desktop's colours.
    PageLook look() const;
    void showFont(bool afterDialog) { status.showFont(ui.options.textFont, afterDialog); }
    // A message in a box, kept in the log.
    void tell(const QString& message);
    // A result or a note in the hint panel, kept in the log.
    void note(const QString& message);
    // The log in its window, opened when it is not yet.
    void showMessages();
    // The project's page, or where it is when no browser opens it.
    void openLatest();
    // The manual, or how to read it when no program opens it.
    void openManual();
    void showAbout();
    // Whether the page shown was composed with the settings the controls show now, soon.
    void checkPageSoon() { pageCheck.start(); }
    // Settings put into the controls, then the layout calculated once for them.
    void showSettings(const StripSettings& settings);
    // Keeps in the list the photographs that `picks` keeps, `what` saying which in the user's
    // words ("rated at least 3 stars"); tellKept says how many stayed once they are chosen.
    // Which of `items` the Keep commands keep, asked in one dialog; nothing on cancel.
    std::optional<std::size_t> askKeep(const QString& label, const std::vector<std::string>& items,
                                       int initial);
    void keepPicks(const PickFilter& picks, const QString& what);
    void tellKept(const FileListController::KeptPicks& result);
    QString keepWhat;  // the picks being chosen, in the user's words

    TForm1& form;
    DesktopServices& desktop;
    TForm2* viewer;
    Unit1Ui ui;
    FileListController list;
    RunController run;
    PreviewController preview;
    SettingsController settings;
    StatusController status;
    CommandTable commands;
    std::string watermarkText;
    bool shown = false;
    MessageLog log;
    MessagesDialog* messages = nullptr;  // made when first opened
    QTimer pageCheck;                    // after the input that may have changed a setting
    // The context of every connection made here. Destroyed first, it cuts them before the parts
    // they reach are gone.
    QObject wiring;
};

}  // namespace quorlen
