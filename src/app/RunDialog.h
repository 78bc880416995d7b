#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "compose/composer.h"
#include "desktop/desktop.h"
#include "run/progress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace quorlen {

// A run of the whole list as it goes on its own thread, beside the window, which stays usable:
// pages and photographs done and the time left, and Cancel (Escape too). At its end, what was
// written and every photograph that is not whole on its page, which Copy (Ctrl+C) puts on the
// clipboard as text.
class RunDialog final : public QDialog {
    Q_OBJECT

public:
    RunDialog(DesktopServices& desktop, QWidget* parent);

    // A run starts: the title says what it makes; `progress` is read ten times a second.
    void start(const QString& title, std::shared_ptr<const RunProgress> progress);
    void addFailure(const PhotoFailure& failure);
    // A line the run told that is no photograph's failure: an index left alone, a page that
    // could not be written.
    void addNote(const QString& note);
    // The run has ended: `result` says what it made, or that it was cancelled or failed, and
    // `written` the files it wrote. With an index, the dialog offers to open it.
    void finish(const QString& result, const std::vector<std::string>& written,
                const std::string& index = {});
    bool running() const { return m_running; }
    // Cancel was pressed, and the run not yet ended.
    bool stopping() const { return m_stopping; }

    // The result, the notes, the files written, then the photographs that failed, one a line
    // (photograph, problem and reason between tabs).
    QString text() const;
    void copy();

    // What the dialog shows, for the tests that work it as a user does.
    QLabel* progressLabel() const { return m_progressLabel; }
    QLabel* resultLabel() const { return m_resultLabel; }
    QLabel* writtenLabel() const { return m_writtenLabel; }
    QTreeWidget* failureList() const { return m_failures; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* closeButton() const { return m_close; }

signals:
    // The user asked the run to stop.
    void cancelAsked();

protected:
    // Escape and the title bar's close button cancel a run that goes, and close the dialog
    // once it has ended.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cancel();
    void poll();
    void showFailureCount();

    DesktopServices& m_desktop;
    std::shared_ptr<const RunProgress> m_progress;
    QTimer* m_timer;
    QLabel* m_progressLabel;
    QProgressBar* m_bar;
    QLabel* m_resultLabel;
    QLabel* m_writtenLabel;
    QLabel* m_notesLabel;
    QLabel* m_failuresLabel;
    QTreeWidget* m_failures;
    QPushButton *m_cancel, *m_copy, *m_open, *m_close;
    QStringList m_notes;
    QStringList m_written;
    std::string m_index;
    bool m_running = false;
    bool m_stopping = false;
};

// A failure's problem as the dialog names it.
QString problemText(PhotoProblem problem);

}  // namespace quorlen
