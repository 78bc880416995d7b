/*
 * Builds the run's progress bar, its command buttons and two switches on the given form at fixed
 * places, and fills the panel's pointers, which hold nothing usable before. Captions and hints are
 * only marked for translation here, in the "TForm1" context, and passed on as English text. The
 * two switches are then bound to fields of StripSettings.
 */
#include "RunPanel.h"

#include "widgets.h"

namespace quorlen {

using namespace build;

void buildRunPanel(RunPanel& p, QWidget* form) {
    p.ProgressBar1 = place(new QProgressBar(form), 16, 372, 505, 14);
    p.ProgressBar1->setTextVisible(false);
    // Progress is written on a scale of 0 to 100; QProgressBar ignores a value outside its range.
    p.ProgressBar1->setRange(0, 100);

    p.Button1 =
        command(form, QT_TRANSLATE_NOOP("TForm1", "GO"),
                QT_TRANSLATE_NOOP("TForm1", "Create/continue photo strip pages"), 538, 366, 62, 24);
    p.Button3 =
        command(form, QT_TRANSLATE_NOOP("TForm1", "Restart"),
                QT_TRANSLATE_NOOP("TForm1", "Reset counter to first file"), 605, 365, 63, 25);
    p.Button9 =
        command(form, QT_TRANSLATE_NOOP("TForm1", "<P"),
                QT_TRANSLATE_NOOP("TForm1", "Reset counter back one page"), 672, 365, 27, 25);
    p.Button10 =
        command(form, QT_TRANSLATE_NOOP("TForm1", "P>"),
                QT_TRANSLATE_NOOP("TForm1", "Reset counter forward one page"), 704, 365, 27, 25);
    p.Button4 =
        command(form, QT_TRANSLATE_NOOP("TForm1", "    View"),
                QT_TRANSLATE_NOOP("TForm1", "View image in associated viewer"), 735, 365, 63, 25);
    p.Button5 = command(form, QT_TRANSLATE_NOOP("TForm1", "    Save"), "", 803, 365, 63, 25);
    // Keys for the commands used most; the designed buttons keep their captions and hints.
    p.Button1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // The tip is given the button's own shortcut, so this has to follow setShortcut; before it the
    // sequence would be empty.
    tipShortcut(p.Button1, p.Button1->shortcut());
    p.Button5->setShortcut(QKeySequence::Save);
    tipShortcut(p.Button5, p.Button5->shortcut());
    // Over their buttons' left ends.
    p.LocView = place(new QCheckBox(form), 741, 369, 14, 17);
    // Later siblings lie on top in Qt, so the switches are made after their buttons. This one
    // covers x 810 to 823 of Button5, which runs from 803 to 866.
    p.Mapit = place(new QCheckBox(form), 810, 369, 13, 17);
    setHint(p.LocView, info("LocView").hint);
    setHint(p.Mapit, info("Mapit").hint);

    p.SaveAll = command(form, QT_TRANSLATE_NOOP("TForm1", "Save all pages..."),
                        QT_TRANSLATE_NOOP("TForm1",
                                          "Save every page of the run, each with its image map "
                                          "and thumbnail, and an index of them"),
                        176, 528, 130, 25);
    p.SaveAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    giveWholeHint(p.SaveAll);
    tipShortcut(p.SaveAll, p.SaveAll->shortcut());

    bindCheck(p, p.LocView, &StripSettings::viewInWindow);
    bindCheck(p, p.Mapit, &StripSettings::writeImageMap);
}

}  // namespace quorlen
