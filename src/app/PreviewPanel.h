#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace quorlen {

// The preview: the picture, the "File: n/N" label over it and the buttons that turn a
// photograph and write it back. The preview controller owns it.
struct PreviewPanel {
    QFrame* Panel2;
    QLabel *Image1, *Label2;
    // Over the top of the picture: that the page shown was composed with other settings.
    QLabel* StaleLabel;
    QPushButton *Button6, *Button7, *Button8;
};

void buildPreviewPanel(PreviewPanel& panel, QWidget* form);

}  // namespace quorlen
