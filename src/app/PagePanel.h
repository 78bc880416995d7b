#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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
    IntField* S6;  // the file count; its change recalculates too
    SpinField *SpinEdit1, *SpinEdit2, *SpinEdit3;
    QCheckBox* singrow;
    IntField *S3, *S4, *S5;  // rows, photographs and pages, as calculated
    QCheckBox* AddCap;
    QLineEdit* Edit1;
    QPushButton* Button11;  // the caption font
    RasterFont captionFont = defaultCaptionFont();
};

// Creates the panel's controls inside `form`, with their captions, hints and defaults.
void buildPagePanel(PagePanel& panel, QWidget* form);

}  // namespace quorlen
