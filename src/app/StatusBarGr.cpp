/*
 * Keeps four framed labels in a row and, beside them, the full text given for each, so that
 * shortening a text on screen does not lose it. A panel index outside 0 to 3 throws
 * std::out_of_range.
 */
#include "StatusBarGr.h"

#include <algorithm>

namespace quorlen {
namespace {

constexpr int kWidths[] = {250, 300, 140, 50};
constexpr int kHintPanel = 1;

}  // namespace

TStatusBarGr::TStatusBarGr(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    setFixedHeight(26);
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(kWidths[i]);
        if (i < 3) {
            label->setFixedWidth(kWidths[i]);
        }
        addWidget(label, i == 3 ? 1 : 0);  // the last panel takes the rest of the width
        m_panels[static_cast<std::size_t>(i)] = label;
    }
}

void TStatusBarGr::setPanelText(int panel, const QString& text) {
    const auto index = static_cast<std::size_t>(panel);
    QLabel* label = m_panels.at(index);
    m_texts.at(index) = text;
    if (panel == kHintPanel) {
        // With a frame 1 pixel wide and no margin, 300 - 2 - 0 - 4 leaves 294 pixels for the text.
        const int room = kWidths[panel] - 2 * label->frameWidth() - 2 * label->margin() - 4;
        const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
        label->setText(shown);
        label->setToolTip(shown == text ? QString() : text);
        return;
    }
    label->setText(text);
    if (panel < 3) {
        // Measured from the designed width each time, so a panel widened from 250 to 310 returns
        // to 250 with the next short text.
        label->setFixedWidth(std::max(kWidths[panel], label->sizeHint().width()));
    }
}

QString TStatusBarGr::panelText(int panel) const {
    return m_texts.at(static_cast<std::size_t>(panel));
}

}  // namespace quorlen
