/*
 * Builds the preview's controls at fixed pixel places inside one white frame. The picture label is
 * created first and the rest after it, because Qt stacks later children of a parent above earlier
 * ones: the two text labels and three buttons therefore lie over the picture.
 */
#include "PreviewPanel.h"

#include <QCoreApplication>

#include "Panel.h"
#include "widgets.h"

namespace quorlen {

using namespace build;

void buildPreviewPanel(PreviewPanel& p, QWidget* form) {
    p.Panel2 = place(new QFrame(form), 536, 21, 329, 332);
    p.Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p.Panel2->setLineWidth(6);
    // The selector names the frame by its object name, so the white background does not spread to
    // the labels and buttons inside it.
    p.Panel2->setStyleSheet(QStringLiteral("QFrame#preview { background: white; }"));
    p.Panel2->setObjectName(QStringLiteral("preview"));
    QFont previewFont(QStringLiteral("Arial"));
    previewFont.setPixelSize(12);
    p.Panel2->setFont(previewFont);
    // An edge of 8 pixels is left on each side: 329 - 16 = 313 and 332 - 16 = 316.
    p.Image1 = place(new QLabel(p.Panel2), 8, 8, 313, 316);
    p.Image1->setAlignment(Qt::AlignCenter);
    p.Label2 = place(new BackedLabel(QCoreApplication::translate("TForm1", "File: 0/0"), p.Panel2),
                     10, 306, 150, 16);
    p.Label2->setIndent(2);
    p.StaleLabel = place(
        new BackedLabel(
            QCoreApplication::translate("TForm1", "Settings changed since this page: press GO"),
            p.Panel2),
        10, 10, 309, 16);
    p.StaleLabel->setIndent(2);
    // Hidden explicitly, so that showing the window does not reveal it.
    p.StaleLabel->hide();
    p.Button6 = place(new QPushButton(QStringLiteral("<<"), p.Panel2), 8, 153, 25, 25);
    p.Button7 = place(new QPushButton(QStringLiteral(">>"), p.Panel2), 296, 153, 25, 25);
    p.Button8 = place(new QPushButton(QStringLiteral("O"), p.Panel2), 152, 299, 25, 25);
    // Opaque, so that they read on any picture.
    for (QPushButton* b : {p.Button6, p.Button7, p.Button8}) {
        b->setAutoFillBackground(true);
    }
    setHint(p.Button6, QT_TRANSLATE_NOOP("TForm1", "Rotate image left"));
    setHint(p.Button7, QT_TRANSLATE_NOOP("TForm1", "Rotate image right"));
    setHint(p.Button8, QT_TRANSLATE_NOOP("TForm1", "OVERWRITE ORIGINAL FILE with rotated image"));
}

}  // namespace quorlen
