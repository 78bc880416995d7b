#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include "StatusBarGr.h"
#include "raster/text.h"

namespace quorlen {

// The status bar: the text font (panel 0), the hint of the control under the pointer (1) and
// the page's size in pixels and in millimetres (2, 3).
class StatusController final : public QObject {
    Q_OBJECT

public:
    // Follows the pointer over `window`'s controls to show their hints.
    StatusController(TStatusBarGr& bar, QWidget& window);

    // "Font: " leads the text after the font dialog.
    void showFont(const RasterFont& font, bool afterDialog);
    void showHint(const QString& hint);
    // A result or a note in the hint panel. Pointing at the panel shows the status bar's own
    // hint there, so the panel's tip keeps the whole of the last note.
    void showNote(const QString& note);
    void showSizes(const QString& pixels, const QString& millimetres);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TStatusBarGr& m_bar;
    QWidget& m_window;
    QString m_currentHint;
    QString m_lastNote;
};

}  // namespace quorlen
