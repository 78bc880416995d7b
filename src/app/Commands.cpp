/*
 * Ties each row's trigger to its command and keeps the enabled states in step with it. wire()
 * gives a trigger a handler that runs the command through m_guard and then calls refresh(), which
 * repeats update() with the composing state last given. Rows have to be added before wire(), which
 * connects only those in the table at that moment. The handlers hold a pointer to the table, so it
 * must outlive the triggers.
 */
#include "Commands.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>

namespace quorlen {
namespace {

// Enter on a row of a list does what a double click on it does.
class EnterKey final : public QObject {
public:
    EnterKey(QObject* parent, std::function<void()> run) : QObject(parent), m_run(std::move(run)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_run();
                // True ends the event here, so the view does not act on Enter as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_run;
};

}  // namespace

void CommandTable::lockWhileComposing(std::vector<QWidget*> controls) {
    m_locked.insert(m_locked.end(), controls.begin(), controls.end());
}

void CommandTable::wire(QObject* context) {
    for (const CommandRow& row : m_rows) {
        auto run = [this, command = row.run] {
            m_guard(command);
            refresh();
        };
        if (auto* button = qobject_cast<QAbstractButton*>(row.trigger)) {
            QObject::connect(button, &QAbstractButton::clicked, context, run);
        } else if (auto* action = qobject_cast<QAction*>(row.trigger)) {
            QObject::connect(action, &QAction::triggered, context, run);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(row.trigger)) {
            QObject::connect(view, &QAbstractItemView::doubleClicked, context, run);
            // The view is the filter's parent and deletes it with itself.
            view->installEventFilter(new EnterKey(view, run));
        }
    }
    refresh();
}

void CommandTable::update(bool composing) {
    m_composing = composing;
    for (const CommandRow& row : m_rows) {
        const bool enabled =
            !(composing && row.lockedWhileComposing) && (!row.enabledWhen || row.enabledWhen());
        // A list view's own enabled state is left alone here, since disabling it would grey out
        // its entries too.
        if (auto* widget = qobject_cast<QWidget*>(row.trigger);
            widget != nullptr && qobject_cast<QAbstractItemView*>(widget) == nullptr) {
            widget->setEnabled(enabled);
        } else if (auto* action = qobject_cast<QAction*>(row.trigger)) {
            action->setEnabled(enabled);
        }
    }
    for (QWidget* control : m_locked) {
        // A control without a condition counts as usable; while composing, it is disabled and its
        // condition is not asked.
        const auto when = m_usableWhen.find(control);
        control->setEnabled(!composing && (when == m_usableWhen.end() || when->second()));
    }
}

void CommandTable::enableWhen(QWidget* control, std::function<bool()> when) {
    m_usableWhen[control] = std::move(when);
}

}  // namespace quorlen
