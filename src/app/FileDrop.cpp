/*
 * Watches one widget through an event filter and turns drops on it into a list of local paths.
 * Setting a control unhooks the old one, hooks the new one and switches drops on; from then on
 * eventFilter accepts drags that carry URLs and passes a drop's paths to HandleDrop, which stores
 * them before calling OnDrop. The widget pointers become null by themselves if the widget is
 * destroyed first.
 */
#include "FileDrop.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace quorlen {

TFileDrop::TFileDrop(QObject* owner) : QObject(owner) {}

TFileDrop::~TFileDrop() {
    UnhookDropControl();
}

void TFileDrop::setEnableDrop(bool on) {
    if (!m_control) {
        return;
    }
    m_enabled = on;
    if (m_attached) {
        m_attached->setAcceptDrops(on);
    }
}

void TFileDrop::setDropControl(QWidget* control) {
    if (control == m_control) {
        return;
    }
    if (control == nullptr) {
        UnhookDropControl();
        // Must run before m_control is cleared, because setEnableDrop does nothing without a
        // control and m_enabled would stay true.
        setEnableDrop(false);
        m_control = nullptr;
        m_attached = nullptr;
        return;
    }
    // Takes the filter off the old widget while m_attached still points to it; HookDropControl
    // overwrites that pointer.
    UnhookDropControl();
    m_control = control;
    HookDropControl();
    setEnableDrop(true);
}

void TFileDrop::HookDropControl() {
    if (!m_control) {
        m_enabled = false;
        return;
    }
    // A scrolling list takes drops on its viewport.
    auto* area = qobject_cast<QAbstractScrollArea*>(m_control.data());
    m_attached = area ? area->viewport() : m_control.data();
    m_attached->installEventFilter(this);
}

void TFileDrop::UnhookDropControl() {
    if (m_attached) {
        m_attached->removeEventFilter(this);
        m_attached->setAcceptDrops(false);
    }
}

void TFileDrop::HandleDrop(const QStringList& paths) {
    // Replaces the previous drop's list, and does so first so that OnDrop can read the new one
    // through Files().
    m_files = paths;
    if (OnDrop) {
        OnDrop(*this);
    }
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_attached || !m_enabled) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves
            // the two cases.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            QStringList paths;
            for (const QUrl& url : drop->mimeData()->urls()) {
                // URLs that are not local files are skipped; a drop of web links alone still fires
                // OnDrop, with an empty list.
                if (url.isLocalFile()) {
                    paths << url.toLocalFile();
                }
            }
            drop->acceptProposedAction();
            HandleDrop(paths);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace quorlen
