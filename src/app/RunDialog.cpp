/*
 * Shows one run at a time in a non-modal dialog: its progress, the notes and failures that come in
 * while it goes, and its result. The caller begins a run with start and ends it with finish; in
 * between, a timer reads the shared RunProgress, and the caller pushes failures and notes in. Two
 * flags steer the rest: m_running holds from start to finish, and m_stopping from the request to
 * cancel until finish. Cancel, Escape and the window's close button all lead to the same request,
 * which only emits a signal, so the dialog stays up until finish is called.
 */
#include "RunDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace quorlen {
namespace {

// Long paths and messages wrap instead of widening the dialog, and the mouse can select part of
// them.
QLabel* wrappingLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// The switch has no default, so a compiler can warn about an enumerator without a case; a value
// that matches none gives an empty string.
QString problemText(PhotoProblem problem) {
    switch (problem) {
        case PhotoProblem::Unreadable:
            return QCoreApplication::translate("TForm1", "Cannot be read");
        case PhotoProblem::Damaged:
            return QCoreApplication::translate("TForm1", "Damaged");
        case PhotoProblem::LeftOut:
            return QCoreApplication::translate("TForm1", "Left out");
    }
    return {};
}

RunDialog::RunDialog(DesktopServices& desktop, QWidget* parent)
    : QDialog(parent),
      m_desktop(desktop),
      m_timer(new QTimer(this)),
      m_progressLabel(wrappingLabel(this)),
      m_bar(new QProgressBar(this)),
      m_resultLabel(wrappingLabel(this)),
      m_writtenLabel(wrappingLabel(this)),
      m_notesLabel(wrappingLabel(this)),
      m_failuresLabel(wrappingLabel(this)),
      m_failures(new QTreeWidget(this)),
      m_cancel(new QPushButton(QCoreApplication::translate("TForm1", "Cancel"), this)),
      m_copy(new QPushButton(QCoreApplication::translate("TForm1", "Copy"), this)),
      m_open(new QPushButton(QCoreApplication::translate("TForm1", "Open the index"), this)),
      m_close(new QPushButton(QCoreApplication::translate("TForm1", "Close"), this)) {
    // Not modal, so the main window stays usable while a run goes on.
    setModal(false);
    resize(720, 400);
    m_bar->setTextVisible(false);
    m_failures->setColumnCount(3);
    m_failures->setHeaderLabels({QCoreApplication::translate("TForm1", "Photograph"),
                                 QCoreApplication::translate("TForm1", "Problem"),
                                 QCoreApplication::translate("TForm1", "Reason")});
    m_failures->setRootIsDecorated(false);
    m_failures->setAlternatingRowColors(true);
    m_failures->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_failures->header()->setStretchLastSection(true);
    m_failures->setColumnWidth(0, 300);
    m_failures->setColumnWidth(1, 110);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_copy);
    buttons->addWidget(m_open);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_progressLabel);
    layout->addWidget(m_bar);
    layout->addWidget(m_resultLabel);
    layout->addWidget(m_writtenLabel);
    layout->addWidget(m_notesLabel);
    layout->addWidget(m_failuresLabel);
    layout->addWidget(m_failures, 100);
    // Without the list (while nothing has failed) the lines stay together at the top.
    layout->addStretch(1);
    layout->addLayout(buttons);
    // Tab goes from the list to the buttons, left to right.
    setTabOrder(m_failures, m_cancel);
    setTabOrder(m_cancel, m_copy);
    setTabOrder(m_copy, m_open);
    setTabOrder(m_open, m_close);

    // Ten looks a second at the progress. The timer only runs between start and finish.
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &RunDialog::poll);
    connect(m_cancel, &QPushButton::clicked, this, &RunDialog::cancel);
    connect(m_copy, &QPushButton::clicked, this, &RunDialog::copy);
    // Hiding keeps the contents, and the next start shows the same dialog again.
    connect(m_close, &QPushButton::clicked, this, &QDialog::hide);
    // m_index is read at the click, so the button opens the index that the latest finish handed
    // over.
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (!m_desktop.openDocument(m_index)) {
            addNote(
                QCoreApplication::translate("TForm1", "No program opened the index. It is at %1")
                    .arg(QString::fromStdString(m_index)));
        }
    });
    auto* copyKey = new QShortcut(QKeySequence::Copy, this);
    // The shortcut works wherever the focus is inside this dialog, and does not act for other
    // windows.
    copyKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copyKey, &QShortcut::activated, this, &RunDialog::copy);
}

void RunDialog::start(const QString& title, std::shared_ptr<const RunProgress> progress) {
    setWindowTitle(title);
    m_progress = std::move(progress);
    m_running = true;
    m_stopping = false;
    m_index.clear();
    m_notes.clear();
    // finish appends to this list, so files left from an earlier run would be named as this run's.
    m_written.clear();
    m_writtenLabel->hide();
    m_failures->clear();
    m_resultLabel->clear();
    m_resultLabel->hide();
    m_notesLabel->hide();
    m_failuresLabel->hide();
    m_failures->hide();
    // A range of 0 to 0 would make Qt show a busy animation, hence 1 as the maximum until the
    // first poll brings the real count.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_progressLabel->setText(QCoreApplication::translate("TForm1", "Starting..."));
    m_cancel->show();
    m_cancel->setEnabled(true);
    m_open->hide();
    m_close->hide();
    m_cancel->setDefault(true);
    m_timer->start();
    show();
    raise();
    activateWindow();
    m_cancel->setFocus();
}

// Called by the timer, and once more by finish for the closing figures. While stopping it leaves
// the label alone, or the next tick would overwrite "Stopping...".
void RunDialog::poll() {
    if (!m_progress || m_stopping) {
        return;
    }
    const RunProgress::Snapshot now = m_progress->now();
    // The 64-bit counts are limited to 1 << 30 to fit the bar's int, and the maximum is at least
    // 1. With 40 of 250 photographs done the range is 0 to 250 and the value 40; with no
    // photographs it is 0 to 1.
    m_bar->setRange(0, static_cast<int>(std::clamp<std::int64_t>(now.photos, 1, 1 << 30)));
    m_bar->setValue(static_cast<int>(std::min<std::int64_t>(now.photosDone, 1 << 30)));
    // At the end, the time the run took; while it goes, the time left once it can be told.
    const char* form =
        !m_running ? QT_TRANSLATE_NOOP("TForm1", "%1 of %2 pages done, %3 of %4 photographs, in %5")
        : now.secondsLeft
            ? QT_TRANSLATE_NOOP("TForm1",
                                "%1 of %2 pages done, %3 of %4 photographs, about %5 left")
            : QT_TRANSLATE_NOOP("TForm1", "%1 of %2 pages done, %3 of %4 photographs");
    QString text = QCoreApplication::translate("TForm1", form)
                       .arg(now.pagesDone)
                       .arg(now.pages)
                       .arg(static_cast<qlonglong>(now.photosDone))
                       .arg(static_cast<qlonglong>(now.photos));
    // Only the two forms with a %5 get a fifth argument. While running, this branch needs
    // secondsLeft to be set, so the fallback of 0 is never shown.
    if (!m_running || now.secondsLeft) {
        text = text.arg(QString::fromStdString(
            durationText(m_running ? now.secondsLeft.value_or(0) : now.seconds)));
    }
    m_progressLabel->setText(text);
}

// A second request does nothing. m_running stays true until finish, since the run may still report
// failures and notes on its way to a stop.
void RunDialog::cancel() {
    if (!m_running || m_stopping) {
        return;
    }
    m_stopping = true;
    m_cancel->setEnabled(false);
    m_progressLabel->setText(QCoreApplication::translate("TForm1", "Stopping..."));
    // Emitted last, with the flags already set, so a slot that calls finish directly does not have
    // its state overwritten here.
    emit cancelAsked();
}

void RunDialog::addFailure(const PhotoFailure& failure) {
    // Passing the tree as the parent appends the row and gives the tree ownership of it.
    auto* row = new QTreeWidgetItem(
        m_failures, {QString::fromStdString(failure.path), problemText(failure.problem),
                     QString::fromStdString(failure.reason)});
    // The path and the reason can be longer than their columns; the tooltips give them whole.
    row->setToolTip(0, row->text(0));
    row->setToolTip(2, row->text(2));
    showFailureCount();
}

void RunDialog::addNote(const QString& note) {
    m_notes.push_back(note);
    m_notesLabel->setText(m_notes.join('\n'));
    m_notesLabel->show();
}

// With no rows the label stays empty and hidden during the run, because it is too early to say
// that every photograph is whole; finish calls this again after clearing m_running to get that
// sentence.
void RunDialog::showFailureCount() {
    const int count = m_failures->topLevelItemCount();
    if (count == 0) {
        m_failuresLabel->setText(
            m_running
                ? QString()
                : QCoreApplication::translate("TForm1", "Every photograph is whole on its page."));
    } else if (count == 1) {
        m_failuresLabel->setText(QCoreApplication::translate(
            "TForm1", "1 photograph is damaged or missing from its page:"));
    } else {
        m_failuresLabel->setText(
            QCoreApplication::translate("TForm1",
                                        "%1 photographs are damaged or missing from their pages:")
                .arg(count));
    }
    m_failuresLabel->setVisible(!m_failuresLabel->text().isEmpty());
    m_failures->setVisible(count > 0);
}

void RunDialog::finish(const QString& result, const std::vector<std::string>& written,
                       const std::string& index) {
    // Both flags must be cleared before poll: m_stopping would make it return at once, and
    // m_running would make it show the time left instead of the time taken.
    m_running = false;
    m_stopping = false;
    m_timer->stop();
    poll();
    m_index = index;
    m_resultLabel->setText(result);
    m_resultLabel->show();
    for (const std::string& file : written) {
        m_written.push_back(QString::fromStdString(file));
    }
    // A few files by name; many by how many and where, since Copy gives every one.
    const auto name = [](const QString& path) { return QFileInfo(path).fileName(); };
    // A printout, or a run that wrote nothing, says so in its result line alone.
    if (m_written.isEmpty()) {
        m_writtenLabel->clear();
    } else if (m_written.size() <= 4) {
        // Up to four files are named one by one. Five, from strip-1.jpg to strip-5.jpg, become "5
        // files, strip-1.jpg to strip-5.jpg". The folder shown is the first file's.
        QStringList names;
        for (const QString& path : m_written) {
            names.push_back(name(path));
        }
        m_writtenLabel->setText(QCoreApplication::translate("TForm1", "Written in %1: %2")
                                    .arg(QFileInfo(m_written.front()).absolutePath(),
                                         names.join(QStringLiteral(", "))));
    } else {
        m_writtenLabel->setText(
            QCoreApplication::translate("TForm1", "Written in %1: %2 files, %3 to %4")
                .arg(QFileInfo(m_written.front()).absolutePath())
                .arg(m_written.size())
                .arg(name(m_written.front()), name(m_written.back())));
    }
    m_writtenLabel->setToolTip(m_written.join('\n'));
    m_writtenLabel->setVisible(!m_written.isEmpty());
    showFailureCount();
    m_cancel->hide();
    // Without an index there is nothing to open, so the button stays hidden.
    m_open->setVisible(!index.empty());
    m_close->show();
    m_close->setDefault(true);
    m_close->setFocus();
}

// Builds the plain text for copy: result, notes, every written path, then one line per failure
// with tabs between its columns, so that it pastes into a spreadsheet as cells.
QString RunDialog::text() const {
    QStringList lines;
    for (const QString& line : {m_resultLabel->text(), m_notesLabel->text()}) {
        if (!line.isEmpty()) {
            lines.push_back(line);
        }
    }
    if (!m_written.isEmpty()) {
        lines.push_back(QCoreApplication::translate("TForm1", "Written:"));
        lines.append(m_written);
    }
    if (!m_failuresLabel->text().isEmpty()) {
        lines.push_back(m_failuresLabel->text());
    }
    for (int i = 0; i < m_failures->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_failures->topLevelItem(i);
        lines.push_back(row->text(0) + '\t' + row->text(1) + '\t' + row->text(2));
    }
    return lines.join('\n');
}

void RunDialog::copy() {
    const QString all = text();
    // With nothing to copy, the clipboard keeps what it held.
    if (!all.isEmpty()) {
        m_desktop.setClipboardFlavours({{"text/plain", all.toStdString()}});
    }
}

// Escape arrives here. During a run it asks for a stop and leaves the dialog open, so the result
// can still be shown.
void RunDialog::reject() {
    if (m_running) {
        cancel();
    } else {
        QDialog::reject();
    }
}

void RunDialog::closeEvent(QCloseEvent* event) {
    if (m_running) {
        // An accepted close event would hide the window while the run goes on, so it is refused
        // and turned into a request to stop.
        event->ignore();
        cancel();
    } else {
        QDialog::closeEvent(event);
    }
}

}  // namespace quorlen
