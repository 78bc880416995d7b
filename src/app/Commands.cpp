#include "Commands.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>

namespace quorlen {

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
        }
    }
    refresh();
}

void CommandTable::update(bool composing) {
    m_composing = composing;
    for (const CommandRow& row : m_rows) {
        const bool enabled =
            !(composing && row.lockedWhileComposing) && (!row.enabledWhen || row.enabledWhen());
        if (auto* widget = qobject_cast<QWidget*>(row.trigger);
            widget != nullptr && qobject_cast<QAbstractItemView*>(widget) == nullptr) {
            widget->setEnabled(enabled);
        } else if (auto* action = qobject_cast<QAction*>(row.trigger)) {
            action->setEnabled(enabled);
        }
    }
    for (QWidget* control : m_locked) {
        control->setEnabled(!composing);
    }
}

}  // namespace quorlen
