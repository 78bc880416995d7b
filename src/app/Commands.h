#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace quorlen {

// One command of the window: what sets it off, what it runs, and when it may be used.
struct CommandRow {
    // A button (clicked), a menu action (triggered) or a list view (an entry double-clicked).
    QObject* trigger;
    std::function<void()> run;
    bool lockedWhileComposing = false;
    // When set, the command is enabled only while this holds.
    std::function<bool()> enabledWhen = {};
};

// The window's commands in one table: wired in one place, each run under the error guard, and
// their enabled states set in one place.
class CommandTable {
public:
    using Guard = std::function<void(const std::function<void()>&)>;

    explicit CommandTable(Guard guard) : m_guard(std::move(guard)) {}

    void add(CommandRow row) { m_rows.push_back(std::move(row)); }
    // Controls that are not commands but are locked while a page is composed too.
    void lockWhileComposing(std::vector<QWidget*> controls);
    // A locked control that is usable only while `when` holds too (a choice that another one
    // makes moot).
    void enableWhen(QWidget* control, std::function<bool()> when);
    // Connects every trigger; after each command the enabled states are brought up to date.
    void wire(QObject* context);
    void update(bool composing);
    // Brings the enabled states up to date, composing or not as last told.
    void refresh() { update(m_composing); }

    std::span<const CommandRow> rows() const { return m_rows; }

private:
    Guard m_guard;
    std::vector<CommandRow> m_rows;
    std::map<QWidget*, std::function<bool()>> m_usableWhen;
    std::vector<QWidget*> m_locked;
    bool m_composing = false;
};

}  // namespace quorlen
