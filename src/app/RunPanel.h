#pragma once

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>

#include "Panel.h"

namespace quorlen {

// The progress bar below the list and the command row below the preview: GO, Restart, <P, P>,
// then View and Save with their switches; and on the bottom row, Save all pages. The run
// controller owns it: it writes the bar.
struct RunPanel : Panel {
    QProgressBar* ProgressBar1;
    QPushButton *Button1, *Button3, *Button9, *Button10;
    QPushButton *Button4, *Button5;  // View, Save
    QCheckBox *LocView, *Mapit;      // in our own viewer; with the image map
    // Every page of the run as picture files with their maps and the index (Ctrl+Shift+S),
    // beside the margin, where the window is empty.
    QPushButton* SaveAll;
};

void buildRunPanel(RunPanel& panel, QWidget* form);

}  // namespace quorlen
