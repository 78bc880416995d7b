#pragma once

#include <QLabel>
#include <QStatusBar>
#include <array>

namespace quorlen {

// A status bar of four panels (250, 300, 140 pixels and the rest) that also takes other
// controls as children. A panel shows its whole text: the first and third grow for a longer
// one; the hint panel, whose texts can be any length, shortens them with "…" and shows the
// whole text as its tooltip.
class TStatusBarGr : public QStatusBar {
    Q_OBJECT

public:
    explicit TStatusBarGr(QWidget* parent = nullptr);
    void setPanelText(int panel, const QString& text);
    // The whole text, as set.
    QString panelText(int panel) const;
    QLabel* panel(int index) const { return m_panels.at(static_cast<std::size_t>(index)); }

private:
    std::array<QLabel*, 4> m_panels{};
    std::array<QString, 4> m_texts{};
};

}  // namespace quorlen
