#pragma once

#include <QLabel>
#include <QStatusBar>
#include <array>

namespace quorlen {

// A status bar of four panels (250, 300, 140 pixels and the rest) that also takes other
// controls as children.
class TStatusBarGr : public QStatusBar {
    Q_OBJECT

public:
    explicit TStatusBarGr(QWidget* parent = nullptr);
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    QLabel* panel(int index) const { return m_panels.at(static_cast<std::size_t>(index)); }

private:
    std::array<QLabel*, 4> m_panels{};
};

}  // namespace quorlen
