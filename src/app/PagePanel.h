#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "Panel.h"
#include "raster/text.h"
#include "widgets.h"

namespace quorlen {

// The page set-up group and the caption row: what the layout is calculated from, and the
// fields it writes its results into. The run controller owns it: it writes the layout's
// results (columns, cell size, rows, photographs and pages) and the file count.
struct PagePanel : Panel {
    QRadioButton *SBtn, *LBtn, *PBtn, *ZBtn;
    IntField *S7, *S8;  // the custom page's millimetres
    // Paper sizes for the custom page, beside its millimetre fields.
    QToolButton* PaperButton;
    // The paper last chosen there ("letter-landscape"), kept with the settings: while the
    // millimetre fields still hold its size, pages for print take its exact size.
    std::string paper;
    IntField* S6;  // the file count; its change recalculates too
    SpinField *SpinEdit1, *SpinEdit2, *SpinEdit3;
    QCheckBox* singrow;
    IntField *S3, *S4, *S5;  // rows, photographs and pages, as calculated
    QCheckBox* AddCap;
    QLineEdit* Edit1;
    QPushButton* Button11;  // the caption font
    // Millimetres inside the paper's edges kept clear, below the options.
    QLabel* MarginLabel;
    QSpinBox* Margin;
    RasterFont captionFont = defaultCaptionFont();
};

// Creates the panel's controls inside `form`, with their captions, hints and defaults.
void buildPagePanel(PagePanel& panel, QWidget* form);

}  // namespace quorlen
