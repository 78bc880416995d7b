#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>

#include "Panel.h"
#include "desktop/desktop.h"
#include "raster/text.h"
#include "widgets.h"

namespace quorlen {

// The options frame below the list and the preview (filter, switches, texts, background,
// borders, resolution, the Settings menu and Latest), and below it Print and the PDF's links.
// Nothing writes its controls but the settings: the window reads them when it needs them.
struct OptionsPanel : Panel {
    QFrame* frame;
    QComboBox* Filters;
    QCheckBox *Sharpit, *Copyit, *PageNum;
    QRadioButton *T1, *T2, *T3, *T4;  // the photographs' label
    // The label filled in from a template, on the row below the window's bottom row with what
    // else shows a photograph's recorded marks.
    QRadioButton* T5;
    QLineEdit* LabelTemplate;
    QCheckBox *ShowRating, *ShowColourLabel;
    // How the photographs are arranged and, for cells of one ratio, which: at the end of the
    // marks row. Whether photographs fill their cells: beside the text font's button.
    QLabel *LayoutKindLabel, *CellRatioLabel, *LabelPlaceLabel;
    QComboBox *LayoutKind, *CellRatio;
    QCheckBox* PhotoFit;
    QPushButton* Button2;  // the text font
    // Beside it: the text font's colour chosen by background, black or white for each text.
    QCheckBox* TextColourAuto;
    // Where the label goes, at the end of the marks' row.
    QComboBox* LabelPlace;
    // The roll's film for the caption, after it.
    QLabel* FilmLabel;
    QLineEdit* Film;
    ColourPicker* BackColor;
    QCheckBox *DoTile, *Upright;
    FileNameField* TileFile;
    QRadioButton *NBorder, *RBorder, *SBorder, *PBorder;
    ColourPicker* BordColor;
    QPushButton* Latest;
    // Pages for the screen or for print at 150, 300 or 600 dots per inch.
    QComboBox* Resolution;
    QLabel* ResolutionLabel;
    // Settings kept as files: a button of its own with its menu.
    QToolButton* SettingsButton;
    QAction *SaveSettings1, *LoadSettings1, *ResetSettings1;
    // The presets shipped with the program, a submenu after Load settings...: each action's
    // data is its file, loaded as Load settings... loads one.
    QMenu* FilmPresets1;
    std::vector<QAction*> FilmPresetActions;
    // In the same menu, working from anywhere in the window: the run's messages, the manual
    // and the program's version and licence.
    QAction *Messages1, *Manual1, *About1;
    QShortcut* SettingsKey;  // opens the menu
    // Prints every page of the run (Ctrl+P), below the options, where the window is empty.
    QPushButton* Print1;
    // A saved PDF links the photographs relative to its folder.
    QCheckBox* RelativeLinks;
    // How a saved image map links to the photographs.
    QComboBox* MapLinks;
    QLabel* MapLinksLabel;
    RasterFont textFont = defaultTextFont();
    // The colour the text font had before it was chosen by background, for when it is no more.
    Colour textColourBefore = defaultTextFont().colour;
};

// The text font's colour switch as the font stands, after a font dialog or settings written.
void showTextColour(OptionsPanel& panel);

// The colour and file dialogs of the pickers and the background field go through `desktop`.
void buildOptionsPanel(OptionsPanel& panel, QWidget* form, DesktopServices& desktop);

// The background browse dialog's filter: every picture the registry reads.
std::string TileFileBeforeDialog();

// The cell ratio shapes aspect cells only, and justified rows are never cropped to fill: the
// choices are usable only where they change the page.
bool cellRatioApplies(const OptionsPanel& p);
bool fitApplies(const OptionsPanel& p);

}  // namespace quorlen
