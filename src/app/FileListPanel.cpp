/*
 * Sets up the file list with its context menu, its keys and its drop target, and gives the pieces
 * out through the panel's pointers. The local helper puts each command into the menu and onto the
 * list at once, so one QAction serves both mouse and keyboard. A right click and Shift+F10 meet in
 * one signal, customContextMenuRequested, whose handler opens the menu.
 */
#include "FileListPanel.h"

#include <QShortcut>

#include "Panel.h"
#include "widgets.h"

namespace quorlen {

using namespace build;

void buildFileListPanel(FileListPanel& p, QWidget* form) {
    p.FilesList = place(new WholeRowsListView(form), 16, 151, 505, 214);
    p.FilesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    p.FilesList->setUniformItemSizes(true);
    // With this policy a right click emits customContextMenuRequested, which the handler connected
    // below needs.
    p.FilesList->setContextMenuPolicy(Qt::CustomContextMenu);
    setHint(p.FilesList,
            QT_TRANSLATE_NOOP("TForm1", "Drop files here. Double click a file name to view image"));
    p.PopupMenu2 = new QMenu(p.FilesList);
    // A menu item that also works as a key of the list, when it has one.
    auto action = [&p](const char* caption, const QKeySequence& keys) {
        QAction* a = p.PopupMenu2->addAction(translated(caption));
        a->setShortcut(keys);
        // A widget shortcut fires only while a widget holding the action has the focus. The closed
        // menu never has it, so the list must hold the action too.
        a->setShortcutContext(Qt::WidgetShortcut);
        p.FilesList->addAction(a);
        return a;
    };
    p.Selectall1 =
        action(QT_TRANSLATE_NOOP("TForm1", "Select all"), QKeySequence(Qt::CTRL | Qt::Key_A));
    // The later setShortcuts call replaces the whole set, so it has to name Ctrl+Delete again.
    p.Delete1 =
        action(QT_TRANSLATE_NOOP("TForm1", "Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The Delete key alone removes the selection too, as in any list of files.
    p.Delete1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence::Delete});
    p.Moveafileup1 =
        action(QT_TRANSLATE_NOOP("TForm1", "Move a file up"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    p.Moveafiledown1 = action(QT_TRANSLATE_NOOP("TForm1", "Move a file down"),
                              QKeySequence(Qt::CTRL | Qt::Key_Down));
    // The closing space is part of the source text by which a translation is found.
    p.Copyfiles1 = action(QT_TRANSLATE_NOOP("TForm1", "Copy selected file names "),
                          QKeySequence(Qt::CTRL | Qt::Key_C));
    p.Pastefiles1 =
        action(QT_TRANSLATE_NOOP("TForm1", "Paste file names"), QKeySequence(Qt::CTRL | Qt::Key_V));
    p.PopupMenu2->addSeparator();
    p.AddPhotos1 = action(QT_TRANSLATE_NOOP("TForm1", "Add photographs..."),
                          QKeySequence(Qt::CTRL | Qt::Key_O));
    // Opening photographs is no key of the list alone: it works wherever the focus is.
    p.AddPhotos1->setShortcutContext(Qt::WindowShortcut);
    form->addAction(p.AddPhotos1);
    p.AddFolder1 = action(QT_TRANSLATE_NOOP("TForm1", "Add folder..."), {});
    p.Subfolders1 = action(info("Subfolders1").caption.data(), {});
    p.Subfolders1->setCheckable(true);
    p.Subfolders1->setChecked(info("Subfolders1").defaultText == "on");
    p.Subfolders1->setStatusTip(translated(info("Subfolders1").hint));
    // The first function writes the switch into the settings, the second shows it from them. Both
    // refer to the panel itself, so it must not move or go while its settings are in use.
    p.settings.push_back({
        [&p](StripSettings& s) { s.recursive = p.Subfolders1->isChecked(); },
        [&p](const StripSettings& s) { p.Subfolders1->setChecked(s.recursive); },
    });
    p.PopupMenu2->addSeparator();
    p.SortByName1 = action(QT_TRANSLATE_NOOP("TForm1", "Sort by name"), {});
    p.SortByDate1 = action(QT_TRANSLATE_NOOP("TForm1", "Sort by date taken"), {});
    p.SortByFileDate1 = action(QT_TRANSLATE_NOOP("TForm1", "Sort by file date"), {});
    p.SortByRating1 = action(QT_TRANSLATE_NOOP("TForm1", "Sort by rating"), {});
    p.Reverse1 = action(QT_TRANSLATE_NOOP("TForm1", "Reverse order"), {});
    p.PopupMenu2->addSeparator();
    p.KeepRated1 = action(QT_TRANSLATE_NOOP("TForm1", "Keep photographs rated at least..."), {});
    p.KeepLabelled1 =
        action(QT_TRANSLATE_NOOP("TForm1", "Keep photographs with colour label..."), {});
    // A scrolling view reports the position in its viewport's coordinates, so the viewport does
    // the mapping to the screen.
    QObject::connect(p.FilesList, &QWidget::customContextMenuRequested, p.PopupMenu2,
                     [menu = p.PopupMenu2, list = p.FilesList](const QPoint& at) {
                         menu->popup(list->viewport()->mapToGlobal(at));
                     });
    // Shift+F10 opens the menu from the keyboard as the Menu key does, under the focused row.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), p.FilesList);
    menuKey->setContext(Qt::WidgetShortcut);
    QObject::connect(menuKey, &QShortcut::activated, p.FilesList, [list = p.FilesList] {
        // With no current row the rectangle is invalid and the menu opens at the viewport's top
        // left corner.
        const QRect row = list->visualRect(list->currentIndex());
        emit list->customContextMenuRequested(row.isValid() ? row.bottomLeft() : QPoint(0, 0));
    });
    p.FileDrop1 = new TFileDrop(form);
    p.FileDrop1->setDropControl(p.FilesList);
}

}  // namespace quorlen
