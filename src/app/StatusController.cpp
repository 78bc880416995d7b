/*
 * Writes the four panels of the status bar. Fonts and sizes come from callers, while hints mostly
 * come from an event filter that follows the pointer over the window's controls. Notes and hints
 * share panel 1, so the last note is kept and added to that panel's tip once a hint has taken its
 * place.
 */
#include "StatusController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>

#include "strip/settingstable.h"
#include "widgets.h"

namespace quorlen {

StatusController::StatusController(TStatusBarGr& bar, QWidget& window)
    : m_bar(bar), m_window(window) {
    // On the application, the filter sees the events of every widget, so a QApplication must exist
    // by now and eventFilter has to pick out this window's.
    qApp->installEventFilter(this);
}

void StatusController::showFont(const RasterFont& font, bool afterDialog) {
    const QString format = afterDialog
                               ? QCoreApplication::translate("TForm1", "    Font: %1, %2pt, %3")
                               : QCoreApplication::translate("TForm1", "    %1, %2pt, %3");
    // A style other than the regular one is named after the face, and a face drawn in another
    // after both: "Arial (Liberation Sans)".
    const std::string style = fontStyleText(font);
    std::string face = style.empty() ? font.face : font.face + " " + style;
    if (const DrawnFace drawn = drawnFace(font.face); drawn.substituted) {
        face += " (" + drawn.face + ")";
    }
    m_bar.setPanelText(0, format.arg(QString::fromStdString(face))
                              .arg(font.size())
                              .arg(QString::fromStdString(fontColourText(font))));
}

void StatusController::showHint(const QString& hint) {
    m_bar.setPanelText(1, hint);
    QLabel* panel = m_bar.panel(1);
    // The tip is read after the new text is set. With a tip "A" and a last note "B" it becomes
    // "A", a blank line, "B"; while the note itself is the text, nothing is added.
    if (!m_lastNote.isEmpty() && hint != m_lastNote) {
        const QString whole = panel->toolTip();
        panel->setToolTip(whole.isEmpty() ? m_lastNote : whole + "\n\n" + m_lastNote);
    }
}

void StatusController::showNote(const QString& note) {
    // Set before showHint, which would otherwise add the previous note to the tip of the new one.
    m_lastNote = note;
    showHint(note);
}

void StatusController::showSizes(const QString& pixels, const QString& millimetres) {
    m_bar.setPanelText(2, pixels);
    m_bar.setPanelText(3, millimetres);
}

bool StatusController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave || type == QEvent::MouseMove) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == &m_window) {
            // Disabled controls get no Enter of their own: ask what is under the pointer.
            QWidget* under =
                type == QEvent::Enter ? widget : QApplication::widgetAt(QCursor::pos());
            // Over no widget, or one of another window, the hint is empty, which clears the panel.
            const QString hint =
                under != nullptr && under->window() == &m_window ? hintFor(under) : QString();
            // Moves within one control change nothing, so a note shown meanwhile stays until the
            // pointer meets a different hint. showNote leaves m_currentHint alone for this to
            // work.
            if (hint != m_currentHint) {
                m_currentHint = hint;
                showHint(hint);
            }
        }
    }
    // The base class returns false, so the event still reaches the widget it was meant for.
    return QObject::eventFilter(watched, event);
}

}  // namespace quorlen
