#pragma once

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>

#include "Panel.h"

namespace quorlen {

// The progress bar below the list and the command row below the preview: GO, Restart, <P, P>,
// then View and Save with their switches. The run controller owns it: it writes the bar.
struct RunPanel : Panel {
    QProgressBar* ProgressBar1;
    QPushButton *Button1, *Button3, *Button9, *Button10;
    QPushButton *Button4, *Button5;  // View, Save
    QCheckBox *LocView, *Mapit;      // in our own viewer; with the image map
};

void buildRunPanel(RunPanel& panel, QWidget* form);

}  // namespace quorlen
