#include "StatusBarGr.h"

namespace quorlen {

TStatusBarGr::TStatusBarGr(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    setFixedHeight(26);
    const int widths[] = {250, 300, 140, 50};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(widths[i]);
        if (i < 3) {
            label->setFixedWidth(widths[i]);
        }
        addWidget(label, i == 3 ? 1 : 0);  // the last panel takes the rest of the width
        m_panels[static_cast<std::size_t>(i)] = label;
    }
}

void TStatusBarGr::setPanelText(int panel, const QString& text) {
    m_panels.at(static_cast<std::size_t>(panel))->setText(text);
}

QString TStatusBarGr::panelText(int panel) const {
    return m_panels.at(static_cast<std::size_t>(panel))->text();
}

}  // namespace quorlen
