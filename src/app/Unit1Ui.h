#pragma once

#include <QCoreApplication>
#include <QIcon>
#include <QRect>
#include <functional>
#include <vector>

#include "FileListPanel.h"
#include "OptionsPanel.h"
#include "PagePanel.h"
#include "PreviewPanel.h"
#include "RunPanel.h"
#include "StatusBarGr.h"
#include "desktop/desktop.h"
#include "strip/stripsettings.h"

namespace quorlen {

// The window's size as designed, with the rows of the label template and the recorded marks,
// and of the layout and the labels' place, below its bottom row.
inline constexpr int kDesignedWidth = 890;
inline constexpr int kDesignedHeight = 649;

// The main window's designed controls at their designed places, by their designed names,
// grouped in panels by the part of the window that owns them. Nothing here is connected to a
// handler. The panels' settings are bound to where the panels are, so they stay there.
struct Unit1Ui {
    // Creates every control of the main window inside `form`, panel by panel.
    Unit1Ui(QWidget* form, DesktopServices& desktop);
    Unit1Ui(const Unit1Ui&) = delete;
    Unit1Ui& operator=(const Unit1Ui&) = delete;

    PagePanel page;
    FileListPanel list;
    PreviewPanel preview;
    RunPanel run;
    OptionsPanel options;
    // Text font, hint, and the page's sizes in pixels and millimetres.
    TStatusBarGr* StatusBarGr1;

    // The controls whose change recalculates the page layout.
    std::vector<QWidget*> layoutControls() const;

    // How a control follows a window larger than designed: it moves and grows by these parts
    // of the extra width and height. At the designed size every control is where it was put.
    struct Growth {
        QWidget* widget;
        QRect designed;
        double moveX, moveY, growWidth, growHeight;
    };
    std::vector<Growth> growth;
};

// Places the controls for the window's size: the file list and the preview take the room a
// larger window gives, what lies below and right of them moves with them, and the status bar
// stays at the bottom.
void placeForSize(Unit1Ui& ui, QSize size);

// Calls `recalculate` whenever a control that the layout depends on changes (the file count
// included).
void onLayoutChange(const Unit1Ui& ui, QObject* context, const std::function<void()>& recalculate);

// The settings as the controls show them, and the controls set to show given settings (without
// setting off a recalculation: the caller recalculates once afterwards).
StripSettings readSettings(const Unit1Ui& ui);
void writeSettings(Unit1Ui& ui, const StripSettings& settings);

// The program's icon at every size it is drawn in.
QIcon applicationIcon();

// Loads the translation of the window's texts for the user's language, when one is installed.
void installTranslations(QCoreApplication& application);

// The faces the window and its pages were designed with, by free faces that take no more
// room: Liberation Sans has Arial's metrics and is no wider than the designed window faces, for
// which Debian has no metric twin.
void installFontSubstitutes();

}  // namespace quorlen
