#pragma once

#include <QAction>
#include <QListView>
#include <QMenu>

#include "FileDrop.h"
#include "Panel.h"

namespace quorlen {

// The file list with its context menu and drop target; the file list controller owns it. Its
// setting is whether folders bring their subfolders.
struct FileListPanel : Panel {
    QListView* FilesList;
    QMenu* PopupMenu2;
    QAction *Selectall1, *Delete1, *Moveafileup1, *Moveafiledown1, *Copyfiles1, *Pastefiles1;
    // Photographs and folders chosen in a dialog, and whether folders (added, dropped or
    // pasted) bring their subfolders; after the designed items of the list's menu.
    QAction *AddPhotos1, *AddFolder1, *Subfolders1;
    // Sorting.
    QAction *SortByName1, *SortByDate1, *SortByFileDate1, *SortByRating1, *Reverse1;
    // Only the picks kept in the list, by their recorded rating or colour label.
    QAction *KeepRated1, *KeepLabelled1;
    TFileDrop* FileDrop1;
};

void buildFileListPanel(FileListPanel& panel, QWidget* form);

}  // namespace quorlen
