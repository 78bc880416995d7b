#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <vector>

#include "FileDrop.h"
#include "StatusBarGr.h"
#include "desktop/desktop.h"
#include "raster/text.h"
#include "strip/stripsettings.h"
#include "widgets.h"

namespace quorlen {

// The main window's designed controls at their designed places, by their designed names. Built
// once by buildUi; nothing here is connected to a handler.
struct Unit1Ui {
    QRadioButton *SBtn, *LBtn, *PBtn, *ZBtn;
    IntField *S3, *S4, *S5, *S6, *S7, *S8;
    SpinField *SpinEdit1, *SpinEdit2, *SpinEdit3;
    QCheckBox *singrow, *AddCap, *Sharpit, *Copyit, *PageNum, *DoTile, *LocView, *Mapit, *Upright;
    // A saved PDF links the photographs relative to its folder.
    QCheckBox* RelativeLinks;
    QLineEdit* Edit1;
    QComboBox* Filters;
    ColourPicker *BackColor, *BordColor;
    FileNameField* TileFile;
    QRadioButton *NBorder, *RBorder, *SBorder, *PBorder, *T1, *T2, *T3, *T4;
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8,
        *Button9, *Button10, *Button11, *Latest;
    QListView* FilesList;
    QProgressBar* ProgressBar1;
    QFrame* Panel2;
    QLabel *Image1, *Label2;
    TStatusBarGr* StatusBarGr1;
    TFileDrop* FileDrop1;
    QMenu* PopupMenu2;
    QAction *Selectall1, *Delete1, *Moveafileup1, *Moveafiledown1, *Copyfiles1, *Pastefiles1;
    // Sorting, after the designed items of the list's menu.
    QAction *SortByName1, *SortByDate1, *SortByFileDate1, *Reverse1;
    // Prints every page of the run (Ctrl+P), below the options, where the window is empty.
    QPushButton* Print1;
    // Pages for the screen or for print at 150, 300 or 600 dots per inch.
    QComboBox* Resolution;
    // Paper sizes for the custom page, beside its millimetre fields.
    QToolButton* PaperButton;
    // Settings kept as files: a button of its own with its menu.
    QToolButton* SettingsButton;
    QAction *SaveSettings1, *LoadSettings1, *ResetSettings1;

    // The fonts that the two Font buttons hold.
    RasterFont textFont = defaultTextFont();
    RasterFont captionFont = defaultCaptionFont();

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

// Creates every control of the main window inside `form`, with its caption, hint and default.
void buildUi(Unit1Ui& ui, QWidget* form, DesktopServices& desktop);

// The program's icon at every size it is drawn in.
QIcon applicationIcon();

// Loads the translation of the window's texts for the user's language, when one is installed.
void installTranslations(QCoreApplication& application);

// The faces the window and its pages were designed with, by free faces that take no more
// room: Liberation Sans has Arial's metrics and is no wider than the designed window faces, for
// which Debian has no metric twin.
void installFontSubstitutes();

// The background browse dialog's filter: every picture the registry reads.
std::string TileFileBeforeDialog();

// Calls `recalculate` whenever a control that the layout depends on changes (the file count
// included).
void onLayoutChange(Unit1Ui& ui, QObject* context, const std::function<void()>& recalculate);

// The settings as the controls show them, and the controls set to show given settings (without
// setting off a recalculation: the caller recalculates once afterwards).
StripSettings readSettings(const Unit1Ui& ui);
void writeSettings(Unit1Ui& ui, const StripSettings& settings);

}  // namespace quorlen
