/*
 * Changes the file list through a Qt model, so that the view, the selection and the background
 * work all hear of each change. Paths from drops, dialogs and pastes go through addPaths, which
 * filters them and then tells what was left out; names in the private clipboard format skip that
 * filter. Sorting and choosing picks work on a copy of the list in another thread, and a timer
 * polls for the result in the window's thread. The model's signals raise m_changes, and a result
 * is applied only if that count is still what it was at the start; otherwise the work begins
 * again.
 */
#include "FileListController.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

#include "myclipboard.h"
#include "picturefiles/registry.h"
#include "raster/processors.h"
#include "sourcelist/namesblock.h"
#include "sourcelist/pastedtext.h"

namespace quorlen {

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list.count());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // Roles other than display and tooltip get an empty value, so the full path is both the text
    // and the tooltip.
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    return QString::fromStdString(m_list.at(static_cast<std::size_t>(index.row())));
}

// Qt wants the last new row inclusive: with 3 rows and 2 paths, first is 3 and last is 4. An empty
// vector would put last before first, hence the early return.
void FileListModel::append(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(paths.size()) - 1);
    for (const std::string& path : paths) {
        m_list.append(path);
    }
    endInsertRows();
}

void FileListModel::clear() {
    edit([](FileList& list) { list = FileList(); });
}

// Reports the exchange as changed data in both rows, not as a move, so selection and current index
// stay on their row numbers. Moving row 4 up reports rows 3 to 4. False means that the core list
// moved nothing, and no signal is sent.
bool FileListModel::moveFocused(int focus, bool up) {
    m_list.setFocus(focus);
    if (!(up ? m_list.moveUp() : m_list.moveDown())) {
        return false;
    }
    const int other = up ? focus - 1 : focus + 1;
    emit dataChanged(index(std::min(focus, other)), index(std::max(focus, other)));
    return true;
}

FileListController::FileListController(DesktopServices& desktop, QObject* parent)
    : QObject(parent), m_desktop(desktop), m_model(this), m_selection(&m_model) {
    // Every change of the list is counted, so that a sort started before it is not applied.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The selection model drops its selection on a reset too, so code that needs the selection
        // must read it before the reset ends.
        ++m_changes;
        m_metadata->keepOnly(files());  // entries may have left the list
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this] { ++m_changes; });
    connect(&m_model, &QAbstractItemModel::dataChanged, this, [this] { ++m_changes; });
    m_sortTimer.setInterval(40);
    connect(&m_sortTimer, &QTimer::timeout, this, [this] { checkSort(); });
    m_keepTimer.setInterval(40);
    connect(&m_keepTimer, &QTimer::timeout, this, [this] { checkKeep(); });
}

void FileListController::setCurrentRow(int row) {
    m_selection.setCurrentIndex(m_model.index(row), QItemSelectionModel::ClearAndSelect);
}

void FileListController::setSelected(int row, bool on) {
    m_selection.select(m_model.index(row),
                       on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int FileListController::selectedCount() const {
    return static_cast<int>(m_selection.selectedRows().size());
}

void FileListController::addPaths(const std::vector<std::string>& paths,
                                  const std::vector<std::string>& skippedLines) {
    {
        // The names taken before an error stay, and the count is written either way.
        FileList accepted;
        // The destructor runs at the end of the inner block, also when AddPath throws, and so
        // before tellLeftOut shows its message. It needs accepted to be declared first, because
        // locals are destroyed in reverse order.
        struct AtEnd {
            FileListController& list;
            const FileList& accepted;
            ~AtEnd() {
                list.append(accepted.entries());
                emit list.countWritten(list.count());
            }
        } atEnd{*this, accepted};
        for (const std::string& path : paths) {
            accepted.AddPath(path, m_subfolders);
        }
    }
    tellLeftOut(paths, skippedLines);
}

// Gathers up to two sentences, one on photographs in subfolders and one on unusable lines, and
// shows them in a single box; with nothing to tell there is no box. Called after the accepted
// paths are in the list.
void FileListController::tellLeftOut(const std::vector<std::string>& paths,
                                     const std::vector<std::string>& skippedLines) {
    QStringList told;
    if (!m_subfolders) {
        // One bound for the whole drop: counting is no reason to read a whole disk.
        std::size_t budget = kSubfolderCountEntries;
        SubfolderPhotographs held;
        for (const std::string& path : paths) {
            struct stat info {};
            // Plain files and paths that cannot be read are passed over, as only a folder can hold
            // subfolders. With the budget spent, the remaining paths are not even looked up.
            if (budget == 0 || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                continue;
            }
            const SubfolderPhotographs one = countSubfolderPhotographs(path, budget);
            held.subfolders += one.subfolders;
            held.photographs += one.photographs;
            held.atLeast = held.atLeast || one.atLeast;
            // The budget is unsigned, so the subtraction is capped: with 10 left and 12 read it
            // becomes 0 instead of wrapping to a huge number.
            budget -= std::min(budget, one.entriesRead);
        }
        if (held.photographs > 0) {
            const QString photographs =
                (held.atLeast ? QCoreApplication::translate("TForm1", "At least %1") : "%1")
                    .arg(static_cast<qulonglong>(held.photographs));
            if (held.photographs == 1) {
                told << QCoreApplication::translate(
                    "TForm1",
                    "1 photograph in a subfolder was not added: \"Include subfolders\" in the "
                    "list's menu adds it.");
            } else if (held.subfolders == 1) {
                told << QCoreApplication::translate(
                            "TForm1",
                            "%1 photographs in a subfolder were not added: \"Include "
                            "subfolders\" in the list's menu adds them.")
                            .arg(photographs);
            } else {
                told << QCoreApplication::translate(
                            "TForm1",
                            "%1 photographs in %2 subfolders were not added: \"Include "
                            "subfolders\" in the list's menu adds them.")
                            .arg(photographs)
                            .arg(static_cast<qulonglong>(held.subfolders));
            }
        }
    }
    if (!skippedLines.empty()) {
        // The first few lines, each cut to a readable length, so the user sees which they were.
        constexpr std::size_t kNamed = 3;
        constexpr qsizetype kLineLength = 80;
        QStringList named;
        for (std::size_t i = 0; i < skippedLines.size() && i < kNamed; ++i) {
            QString line = QString::fromStdString(skippedLines[i]);
            if (line.size() > kLineLength) {
                // 79 characters and the ellipsis make exactly 80, so a cut line is never longer
                // than the longest uncut one.
                line = line.left(kLineLength - 1) + QChar(0x2026);
            }
            named << QStringLiteral("\"%1\"").arg(line);
        }
        QString lines = named.join(QStringLiteral(", "));
        // Five skipped lines give three quoted ones and " and 2 more".
        if (skippedLines.size() > kNamed) {
            lines += QCoreApplication::translate("TForm1", " and %1 more")
                         .arg(static_cast<qulonglong>(skippedLines.size() - kNamed));
        }
        // The quoted lines are put in last, after the count, so that a "%1" within a pasted line
        // is not taken for a placeholder.
        told << (skippedLines.size() == 1
                     ? QCoreApplication::translate(
                           "TForm1", "1 line named no photograph or folder and was skipped: %1")
                           .arg(lines)
                     : QCoreApplication::translate(
                           "TForm1", "%1 lines named no photograph or folder and were skipped: %2")
                           .arg(static_cast<qulonglong>(skippedLines.size()))
                           .arg(lines));
    }
    if (!told.isEmpty()) {
        const QString message = told.join('\n');
        // The local list hides the signal of the same name, hence this->. The signal goes out
        // before the box is shown.
        emit this->told(message);
        m_desktop.showMessage(message.toStdString());
    }
}

// The panel's menu action decides from here on: its checked state replaces whatever setSubfolders
// set before. The panel is kept by pointer and not owned.
void FileListController::attach(FileListPanel& panel) {
    m_panel = &panel;
    m_subfolders = panel.Subfolders1->isChecked();
    connect(panel.Subfolders1, &QAction::toggled, this, [this](bool on) { m_subfolders = on; });
    QAbstractItemView* view = panel.FilesList;
    view->setModel(&m_model);
    // Has to follow setModel, which gives the view a selection model of its own. Sharing
    // m_selection lets the commands and the view work on the same selection.
    view->setSelectionModel(&m_selection);
    connect(
        &m_model, &QAbstractItemModel::rowsInserted, view,
        [this, view](const QModelIndex&, int, int last) { view->scrollTo(m_model.index(last)); });
}

// Does nothing until a panel is attached.
void FileListController::setDropsEnabled(bool on) {
    if (m_panel != nullptr) {
        m_panel->FileDrop1->setEnableDrop(on);
    }
}

void FileListController::drop(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    // Names given at start may be relative to the folder the program was started in.
    std::vector<std::string> names;
    for (const QString& path : paths) {
        names.push_back(QFileInfo(path).absoluteFilePath().toStdString());
    }
    addPaths(names);
}

void FileListController::addPhotographs() {
    const std::vector<std::string> chosen = m_desktop.chooseOpenFiles(
        QCoreApplication::translate("TForm1", "Add photographs").toStdString(), m_lastFolder,
        pictureFormats().FormatFilterText(ReaderKind::Photographs));
    if (chosen.empty()) {
        return;
    }
    // Set only after a choice, so a cancelled dialog leaves the remembered folder as it was. The
    // first file's folder is taken; addFolder remembers the chosen folder itself.
    m_lastFolder = QFileInfo(QString::fromStdString(chosen.front())).absolutePath().toStdString();
    addPaths(chosen);
}

void FileListController::addFolder() {
    const auto chosen = m_desktop.chooseFolder(
        QCoreApplication::translate("TForm1", "Add folder").toStdString(), m_lastFolder);
    if (!chosen) {
        return;
    }
    m_lastFolder = *chosen;
    addPaths({*chosen});
}

void FileListController::selectAll() {
    // An empty list has no first or last index to span. Select adds to the selection and leaves
    // the current row alone.
    if (count() > 0) {
        m_selection.select(QItemSelection(m_model.index(0), m_model.index(count() - 1)),
                           QItemSelectionModel::Select);
    }
}

// Copies the view's selection into the core list's own flags, by which the core list then deletes.
// This happens inside the edit, while the selection still exists. The model is reset even when
// nothing was removed, but the count is announced only after a removal.
void FileListController::deleteSelected() {
    const bool removed = m_model.edit([this](FileList& list) {
        for (std::size_t i = 0; i < list.count(); ++i) {
            list.setSelected(i, isSelected(static_cast<int>(i)));
        }
        return list.deleteSelected();
    });
    if (removed) {
        emit countWritten(count());
    }
}

// Exchanges the focused entry with a neighbour; the focus stays on its row and both rows end
// unselected.
void FileListController::exchangeWith(int offset) {
    const int f = currentRow();
    const int other = f + offset;
    // Without a current row f is -1; at row 0 moving up gives other = -1, and at the last row
    // moving down gives other = count(). All three end here.
    if (f < 0 || other < 0 || other >= count()) {
        return;
    }
    if (!m_model.moveFocused(f, offset < 0)) {
        return;
    }
    setSelected(f, false);
    setSelected(other, false);
    // NoUpdate moves only the current index; the other flags would select the row again.
    m_selection.setCurrentIndex(m_model.index(f), QItemSelectionModel::NoUpdate);
}

void FileListController::moveUp() {
    exchangeWith(-1);
}

void FileListController::moveDown() {
    exchangeWith(+1);
}

// Goes by row, so the names are copied in list order whatever order they were selected in.
void FileListController::copySelected() {
    std::vector<std::string> names;
    for (int i = 0; i < count(); ++i) {
        if (isSelected(i)) {
            names.push_back(files()[static_cast<std::size_t>(i)]);
        }
    }
    tMyClipboard(m_desktop).SetFormatText(joinFileNames(names), fileUriList(names));
}

void FileListController::paste() {
    std::vector<std::string> paths;
    PastedPaths pasted;
    {
        // Announces the count on the early return for the private format and when reading the
        // clipboard throws. It is switched off just before the block ends normally, as addPaths
        // would otherwise make it a second announcement.
        struct CountAtEnd {
            FileListController& list;
            bool on = true;
            ~CountAtEnd() {
                if (on) {
                    emit list.countWritten(list.count());
                }
            }
        } countAtEnd{*this};
        tMyClipboard clipboard(m_desktop);
        if (clipboard.HasFormat()) {
            std::string text;
            clipboard.GetFormatText(text);
            // Names from another copy of the program are taken as they are, unchecked.
            append(splitLines(text));
            return;
        }
        // The file manager's list first, then names as text: one path or address a line.
        paths = m_desktop.clipboardFiles();
        if (paths.empty()) {
            if (const auto text = m_desktop.clipboardText()) {
                pasted = pastedPaths(*text);
                paths = std::move(pasted.paths);
            }
        }
        countAtEnd.on = false;  // addPaths writes it
    }
    // Also called without paths, so that text made up only of unusable lines still gets its
    // message.
    addPaths(paths, pasted.skipped);
}

// Swaps the whole content in one reset. That clears the selection, raises m_changes and drops the
// metadata of files no longer listed, so a sort or a choice of picks under way starts again.
void FileListController::replaceAll(std::vector<std::string> entries) {
    m_model.edit([&entries](FileList& list) {
        list = FileList();
        for (std::string& path : entries) {
            list.append(std::move(path));
        }
    });
    emit countWritten(count());
}

void FileListController::sortBy(SortOrder order) {
    m_sortOrder = order;
    if (sorting()) {
        return;  // the running sort's list is checked when it ends
    }
    const int jobs = processorBudget();
    m_sortDone = std::make_shared<std::atomic<std::size_t>>(0);
    m_sortTotal = files().size();
    // Taken together with the copy of the list below. If this is 7 and a drop raises m_changes to
    // 8, checkSort discards the result and sorts again.
    m_sortStartedAt = m_changes;
    // The thread gets its own copy of the list and shares the counter and the metadata cache
    // through shared pointers, so it never touches the model. A future from std::async waits in
    // its destructor, so destroying the controller during a sort waits for the sort to end.
    m_sorting = std::async(std::launch::async, [list = files(), order, jobs, done = m_sortDone,
                                                metadata = m_metadata]() mutable {
        return sortedFiles(std::move(list), order, jobs, done.get(), metadata.get());
    });
    emit sortProgress(0, static_cast<int>(m_sortTotal));
    m_sortTimer.start();
}

void FileListController::checkSort() {
    // Also reached when get() below threw the thread's error: the future is spent by then, and the
    // next tick stops the timer.
    if (!sorting()) {
        m_sortTimer.stop();
        return;
    }
    // A wait of zero only asks for the state, so the window is not held up between ticks.
    if (m_sorting.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        emit sortProgress(static_cast<int>(m_sortDone->load()), static_cast<int>(m_sortTotal));
        return;
    }
    // get() empties the future and makes sorting() false, without which the sortBy below would
    // return at once.
    std::vector<std::string> sorted = m_sorting.get();
    m_sortTimer.stop();
    if (m_changes != m_sortStartedAt) {
        sortBy(m_sortOrder);  // the list changed meanwhile: sort what it holds now
        return;
    }
    replaceAll(std::move(sorted));
    emit sortProgress(static_cast<int>(m_sortTotal), static_cast<int>(m_sortTotal));
}

void FileListController::reverse() {
    // Builds the turned list completely before the edit, because files() refers to the very list
    // that replaceAll empties.
    replaceAll(std::vector<std::string>(files().rbegin(), files().rend()));
}

// Only the metadata is read in the background; the filter is applied in checkKeep. A second call
// during the reading therefore just replaces the filter, and the newest one decides without
// another reading.
void FileListController::keepPicks(const PickFilter& picks) {
    m_keepFilter = picks;
    if (keeping()) {
        return;  // the reading under way is checked against the list when it ends
    }
    // Kept beside the thread's copy, so that choosePicks later gets the same paths the metadata
    // was read for.
    m_keepList = files();
    m_keepDone = std::make_shared<std::atomic<std::size_t>>(0);
    m_keepStartedAt = m_changes;
    m_keeping = std::async(std::launch::async,
                           [list = m_keepList, done = m_keepDone, metadata = m_metadata] {
                               return metadata->getAll(list, processorBudget(), done.get());
                           });
    emit sortProgress(0, static_cast<int>(m_keepList.size()));
    m_keepTimer.start();
}

void FileListController::checkKeep() {
    if (!keeping()) {
        m_keepTimer.stop();
        return;
    }
    const auto total = static_cast<int>(m_keepList.size());
    if (m_keeping.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        emit sortProgress(static_cast<int>(m_keepDone->load()), total);
        return;
    }
    const std::vector<MetadataCache::Read> read = m_keeping.get();
    m_keepTimer.stop();
    // Checked before choosing, since replaceAll with an outdated list would lose entries added
    // during the reading.
    if (m_changes != m_keepStartedAt) {
        keepPicks(m_keepFilter);  // the list changed meanwhile: choose from what it holds now
        return;
    }
    ChosenPicks chosen = choosePicks(m_keepList, read, m_keepFilter);
    KeptPicks result;
    // Counted before kept is moved away below. With 10 read and 3 kept, removed is 7.
    result.kept = chosen.kept.size();
    result.removed = read.size() - chosen.kept.size();
    result.warnings = std::move(chosen.warnings);
    // When nothing passes the filter the list stays, yet the result still says kept 0 and removed
    // 10 for ten photographs, so a receiver has to look at kept first. When all pass, the reset is
    // spared and the selection survives.
    if (result.removed > 0 && result.kept > 0) {
        replaceAll(std::move(chosen.kept));  // a reset, which a sort under way sees
    }
    emit sortProgress(total, total);
    emit picksKept(result);
}

}  // namespace quorlen
