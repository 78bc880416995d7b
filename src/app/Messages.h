#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>

#include "desktop/desktop.h"

class QListWidget;

namespace quorlen {

// What the window has told the user since it started (failures, damage, warnings, results),
// so that a text cut short in the status bar, or a box closed too soon, can be read again.
class MessageLog final : public QObject {
    Q_OBJECT

public:
    // A long run of failures keeps its latest messages only.
    static constexpr qsizetype kKept = 1000;

    void add(const QString& message);
    const QStringList& entries() const { return m_entries; }
    // Each message on a line of its own.
    QString text() const { return m_entries.join('\n'); }

signals:
    void added(const QString& message);
    // The oldest message was dropped to keep the log's length.
    void dropped();

private:
    QStringList m_entries;
};

// The log in a window of its own, kept up to date, from which messages are copied as text.
class MessagesDialog final : public QDialog {
    Q_OBJECT

public:
    MessagesDialog(const MessageLog& log, DesktopServices& desktop, QWidget* parent);
    QListWidget* list() const { return m_list; }
    // The chosen messages on the clipboard, or all of them when none is chosen.
    void copy();

private:
    DesktopServices& m_desktop;
    QListWidget* m_list;
};

}  // namespace quorlen
