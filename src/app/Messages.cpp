/*
 * Keeps a bounded list of messages and shows it in a dialog that follows it live. The dialog
 * copies the log's entries once when it is made; after that the signals added and dropped repeat
 * each change on its rows, so row and entry numbers keep matching.
 */
#include "Messages.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorlen {

void MessageLog::add(const QString& message) {
    if (message.isEmpty()) {
        return;
    }
    // The new message is announced before the oldest goes. At 1000 kept messages, the next makes
    // 1001 for a moment, in the log and in an open dialog, and then both lose their first.
    m_entries.push_back(message);
    emit added(message);
    if (m_entries.size() > kKept) {
        m_entries.removeFirst();
        emit dropped();
    }
}

MessagesDialog::MessagesDialog(const MessageLog& log, DesktopServices& desktop, QWidget* parent)
    : QDialog(parent), m_desktop(desktop), m_list(new QListWidget(this)) {
    setWindowTitle(QCoreApplication::translate("TForm1", "Messages"));
    resize(720, 360);
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->addItems(log.entries());
    // Each new message scrolls to the end, even when the user was reading further up.
    const auto follow = [this] {
        if (m_list->count() > 0) {
            m_list->scrollToBottom();
        }
    };
    connect(&log, &MessageLog::added, this, [this, follow](const QString& message) {
        m_list->addItem(message);
        follow();
    });
    // takeItem hands the row over to the caller, so it has to be deleted here.
    connect(&log, &MessageLog::dropped, this, [this] { delete m_list->takeItem(0); });
    follow();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copyButton = buttons->addButton(QCoreApplication::translate("TForm1", "Copy"),
                                                 QDialogButtonBox::ActionRole);
    connect(copyButton, &QPushButton::clicked, this, &MessagesDialog::copy);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* copyKey = new QShortcut(QKeySequence::Copy, m_list);
    copyKey->setContext(Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, &MessagesDialog::copy);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void MessagesDialog::copy() {
    QStringList lines;
    for (int row = 0; row < m_list->count(); ++row) {
        lines.push_back(m_list->item(row)->text());
    }
    // The selection only tells whether to narrow the copy: selectedItems promises no row order, so
    // the rows are walked again from the top.
    const QList<QListWidgetItem*> chosen = m_list->selectedItems();
    if (!chosen.isEmpty()) {
        lines.clear();
        for (int row = 0; row < m_list->count(); ++row) {
            if (m_list->item(row)->isSelected()) {
                lines.push_back(m_list->item(row)->text());
            }
        }
    }
    if (!lines.isEmpty()) {
        m_desktop.setClipboardFlavours({{"text/plain", lines.join('\n').toStdString()}});
    }
}

}  // namespace quorlen
