#pragma once

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "FileListPanel.h"
#include "desktop/desktop.h"
#include "picturefiles/metadatacache.h"
#include "sourcelist/filelist.h"
#include "sourcelist/picks.h"
#include "sourcelist/sorting.h"

namespace quorlen {

// The core's file list as a model for the list view: one row a path.
class FileListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const FileList& list() const { return m_list; }
    void append(const std::vector<std::string>& paths);
    void clear();
    // Runs an edit of the core list that may change any row.
    template <typename Edit>
    auto edit(Edit&& change) {
        beginResetModel();
        struct End {
            FileListModel& model;
            ~End() { model.endResetModel(); }
        } end{*this};
        return change(m_list);
    }
    // Exchanges the entry at `focus` with the one above or below, as the core list does.
    bool moveFocused(int focus, bool up);

private:
    FileList m_list;
};

// The file list's commands, on the model and its selection: what drops, pastes and the context
// menu do, testable without a window. Each command that adds or removes entries announces the
// count when it ends, also when it fails half-way. In the window it owns the file list panel.
class FileListController final : public QObject {
    Q_OBJECT

public:
    FileListController(DesktopServices& desktop, QObject* parent = nullptr);

    // Shows the list in the panel's view, which keeps the newest entries in sight.
    void attach(FileListPanel& panel);
    // Drops are refused while a page is composed.
    void setDropsEnabled(bool on);
    FileListModel* model() { return &m_model; }
    QItemSelectionModel* selection() { return &m_selection; }

    const std::vector<std::string>& files() const { return m_model.list().entries(); }
    int count() const { return m_model.rowCount(); }
    int currentRow() const { return m_selection.currentIndex().row(); }
    void setCurrentRow(int row);
    bool isSelected(int row) const { return m_selection.isRowSelected(row); }
    void setSelected(int row, bool on);
    int selectedCount() const;
    // Appends without any check, as the private clipboard format does.
    void append(const std::vector<std::string>& paths) { m_model.append(paths); }
    void clear() { m_model.clear(); }

    // Folders added, dropped or pasted bring their subfolders' photographs too.
    void setSubfolders(bool on) { m_subfolders = on; }
    bool subfolders() const { return m_subfolders; }

    void drop(const QStringList& paths);
    // Photographs chosen in the desktop's open dialog, and a folder chosen in its folder dialog.
    void addPhotographs();
    void addFolder();
    void selectAll();
    void deleteSelected();
    void moveUp();
    void moveDown();
    void copySelected();
    void paste();
    // The whole list put in an order (ties keep theirs), or turned round. Dates are read on
    // worker threads while the window goes on; a list changed meanwhile is sorted again.
    void sortBy(SortOrder order);
    void reverse();
    bool sorting() const { return m_sorting.valid(); }

    // Removes from the list, as Delete does, the photographs that `picks` does not keep (their
    // files stay where they are). Their metadata is read in the background while the window
    // goes on, as a sort reads its dates; a list changed meanwhile is read again. The list stays
    // as it is when none would be left. `picksKept` tells what was done.
    struct KeptPicks {
        std::size_t kept = 0, removed = 0;
        std::vector<std::string> warnings;  // metadata that could not be read, by file
    };
    void keepPicks(const PickFilter& picks);
    bool keeping() const { return m_keeping.valid(); }

    // The metadata of the list's photographs, read once for its picks, its sort by rating and
    // the pages of its runs, and again for a photograph whose file or sidecar has changed. It
    // forgets the photographs that leave the list.
    const std::shared_ptr<MetadataCache>& metadata() const { return m_metadata; }

signals:
    void countWritten(int count);
    // How far a sort is: files whose dates are read, of all; `done` equal to `total` ends it.
    void sortProgress(int done, int total);
    void picksKept(const FileListController::KeptPicks& result);
    // A message the list showed in a box, for the window's log.
    void told(const QString& message);

private:
    void exchangeWith(int offset);
    // Adds paths through the folder and extension rules. With subfolders off, says in one
    // message (with the `skippedLines` of pasted text, when there are any) what the folders'
    // subfolders hold that was left out.
    void addPaths(const std::vector<std::string>& paths,
                  const std::vector<std::string>& skippedLines = {});
    void tellLeftOut(const std::vector<std::string>& paths,
                     const std::vector<std::string>& skippedLines);

    void checkSort();
    void checkKeep();
    void replaceAll(std::vector<std::string> entries);

    DesktopServices& m_desktop;
    FileListPanel* m_panel = nullptr;
    FileListModel m_model;
    QItemSelectionModel m_selection;
    std::shared_ptr<MetadataCache> m_metadata = std::make_shared<MetadataCache>();
    bool m_subfolders = false;
    // Where the last photographs or folder were chosen, where the next dialog opens.
    std::string m_lastFolder;
    // A sort in the background: its result, the order, how far it is, and the count of list
    // changes when it started.
    std::future<std::vector<std::string>> m_sorting;
    SortOrder m_sortOrder = SortOrder::Name;
    std::shared_ptr<std::atomic<std::size_t>> m_sortDone;
    std::size_t m_sortTotal = 0;
    unsigned m_changes = 0;
    unsigned m_sortStartedAt = 0;
    QTimer m_sortTimer;
    // Picks being chosen in the background: the metadata of the list as it was, the rules, and
    // the count of list changes when the reading started.
    std::future<std::vector<MetadataCache::Read>> m_keeping;
    std::vector<std::string> m_keepList;
    PickFilter m_keepFilter;
    std::shared_ptr<std::atomic<std::size_t>> m_keepDone;
    unsigned m_keepStartedAt = 0;
    QTimer m_keepTimer;
};

}  // namespace quorlen
