/*
 * Builds the controls for the page: its mode and size, the columns, cell and spacer fields, the
 * result fields, the caption row and the margin. The paper menu is a shortcut that fills in the
 * custom millimetres and switches to the custom mode. bindSettings runs once the controls exist
 * and records how they are copied to StripSettings and back; the paper's name and the caption font
 * have no control of their own and are kept in the panel struct. The callbacks hold a reference to
 * the panel, which must stay in place as long as the form lives.
 */
#include "PagePanel.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include "strip/papers.h"
#include "strip/settingstable.h"

namespace quorlen {
namespace {

using namespace build;

// Common papers fill in the custom page's millimetres.
void buildPaperMenu(PagePanel& p, QWidget* form) {
    auto* papers = new QMenu(p.PaperButton);
    for (const Paper& paper : paperSizes()) {
        for (const bool landscape : {false, true}) {
            // This untranslated name is what the settings keep; the label in the menu is for
            // display and changes with the language.
            const std::string name = std::string(paper.name) + (landscape ? "-landscape" : "");
            // Landscape swaps the two sides: a paper of 210 x 297 mm gives w = 297 and h = 210.
            // Each paper therefore gets two items, portrait first.
            const int w = landscape ? paper.size.heightMm() : paper.size.widthMm();
            const int h = landscape ? paper.size.widthMm() : paper.size.heightMm();
            QAction* item = papers->addAction(
                (landscape ? QCoreApplication::translate("TForm1", "%1 landscape (%2 x %3 mm)")
                           : QCoreApplication::translate("TForm1", "%1 (%2 x %3 mm)"))
                    .arg(text(paper.label))
                    .arg(w)
                    .arg(h));
            // Name and sides are captured by value because they are locals of this loop pass. The
            // panel is captured by reference, so the fields are looked up when the item is chosen.
            QObject::connect(item, &QAction::triggered, form, [&p, name, w, h] {
                // The name goes first, so anything that reacts to the fields changing already
                // finds the new paper. Checking ZBtn last selects the custom mode after both sides
                // are in place.
                p.paper = name;
                p.S7->setValue(w);
                p.S8->setValue(h);
                p.ZBtn->setChecked(true);
            });
        }
    }
    p.PaperButton->setMenu(papers);
}

void bindSettings(PagePanel& p) {
    bindChoice(p,
               {{p.LBtn, PageMode::A4Landscape},
                {p.SBtn, PageMode::Single},
                {p.PBtn, PageMode::A4Portrait},
                {p.ZBtn, PageMode::Custom}},
               &StripSettings::mode);
    // Columns and cell are kept as the text in their fields, while the spacer is kept as a number.
    // That is why the way back restores the first two unchanged but runs the spacer through its
    // rule, which brings a value from outside into the permitted range.
    p.settings.push_back({
        [&p](StripSettings& s) {
            s.customWidthMm = p.S7->value();
            s.customHeightMm = p.S8->value();
            s.paper = p.paper;
            s.columnsText = p.SpinEdit1->text().toStdString();
            s.cellText = p.SpinEdit2->text().toStdString();
            s.spacer = p.SpinEdit3->value();
            s.captionFont = p.captionFont;
            s.caption = p.Edit1->text().toStdString();
        },
        [&p](const StripSettings& s) {
            p.S7->setValueQuietly(s.customWidthMm);
            p.S8->setValueQuietly(s.customHeightMm);
            p.paper = s.paper;
            p.SpinEdit1->setTextQuietly(QString::fromStdString(s.columnsText));
            p.SpinEdit2->setTextQuietly(QString::fromStdString(s.cellText));
            p.SpinEdit3->setTextQuietly(QString::number(kSpacerRule.clamp(s.spacer)));
            p.captionFont = s.captionFont;
            p.Edit1->setText(QString::fromStdString(s.caption));
        },
    });
    // QSpinBox limits a value to its range, so a margin above the highest one set in
    // buildPagePanel shows as that highest one.
    p.settings.push_back({
        [&p](StripSettings& s) { s.marginMm = p.Margin->value(); },
        [&p](const StripSettings& s) { p.Margin->setValue(s.marginMm); },
    });
    bindCheck(p, p.singrow, &StripSettings::singleRow);
    bindCheck(p, p.AddCap, &StripSettings::addCaption);
}

}  // namespace

void buildPagePanel(PagePanel& p, QWidget* form) {
    auto* setup = place(new QGroupBox(form), 15, 20, 506, 93);
    p.SBtn = radio(setup, "SBtn", 8, 10, 60);
    p.LBtn = radio(setup, "LBtn", 70, 10, 105);
    p.PBtn = radio(setup, "PBtn", 178, 10, 95);
    p.ZBtn = radio(setup, "ZBtn", 276, 10, 45);
    exclusive(form, {p.SBtn, p.LBtn, p.PBtn, p.ZBtn});
    p.S7 = place(new IntField(true, true, setup), 322, 10, 40, 20);
    place(new QLabel(QStringLiteral("X"), setup), 366, 12, 10, 16);
    p.S8 = place(new IntField(true, true, setup), 378, 10, 40, 20);
    // In the free space after the millimetre fields.
    p.PaperButton = place(new QToolButton(setup), 421, 10, 22, 20);
    p.PaperButton->setPopupMode(QToolButton::InstantPopup);
    p.PaperButton->setArrowType(Qt::DownArrow);
    setHint(p.PaperButton, info("PaperButton").hint);
    giveWholeHint(p.PaperButton);
    // The menu can be built before the spin fields and defaults, because its actions use the panel
    // only when triggered.
    buildPaperMenu(p, form);
    p.S7->setText(text(info("S7").defaultText));
    p.S8->setText(text(info("S8").defaultText));
    setHint(p.S7, info("S7").hint);
    setHint(p.S8, info("S8").hint);
    p.S6 = place(new IntField(false, false, setup), 450, 10, 48, 20);
    setHint(p.S6, info("S6").hint);

    auto labelled = [&](std::string_view caption, int x, int y) {
        place(new QLabel(translated(caption), setup), x, y, 70, 14);
    };
    // Puts the caption at y 38 and the field at y 54 with the same x, so x alone moves a column.
    // Caption, default text and hint come from the control's table entry; the rule is passed in.
    auto spin = [&](std::string_view name, SpinRule rule, int x) {
        const ControlInfo& c = info(name);
        labelled(c.caption, x, 38);
        auto* field = place(new SpinField(rule, setup), x, 54, 58, 22);
        field->setTextQuietly(text(c.defaultText));
        setHint(field, c.hint);
        setHint(field->edit(), c.hint);
        return field;
    };
    p.SpinEdit1 = spin("SpinEdit1", kColumnsRule, 8);
    p.SpinEdit2 = spin("SpinEdit2", kCellRule, 72);
    p.SpinEdit3 = spin("SpinEdit3", kSpacerRule, 136);
    p.singrow = check(setup, "singrow", 200, 56, 60);
    // Same columns as spin, but with a plain number field that has no rule and gets no hint.
    auto result = [&](std::string_view name, int x) {
        labelled(info(name).caption, x, 38);
        auto* field = place(new IntField(false, false, setup), x, 54, 58, 22);
        field->setText(text(info(name).defaultText));
        return field;
    };
    p.S3 = result("S3", 272);
    p.S4 = result("S4", 348);
    p.S5 = result("S5", 424);

    // The caption row.
    p.AddCap = check(form, "AddCap", 16, 122, 100);
    p.Edit1 = place(new QLineEdit(text(kDefaultCaption), form), 120, 120, 328, 24);
    setHint(p.Edit1, info("Edit1").hint);
    p.Button11 = place(new QPushButton(QCoreApplication::translate("TForm1", "Font"), form), 453,
                       120, 57, 25);
    setHint(p.Button11, QT_TRANSLATE_NOOP("TForm1", "Caption font"));

    // On the row below the options, where there was room: the paper's group has none.
    p.MarginLabel = place(new QLabel(translated(info("Margin").caption), form), 24, 532, 50, 16);
    p.Margin = place(new QSpinBox(form), 76, 528, 80, 24);
    // The upper limit comes from the settings table, so the box and the table agree on it. The
    // table must have an entry with the key "margin", as the result is used without a check.
    p.Margin->setRange(0, findSettingByKey("margin")->highest);
    p.Margin->setSuffix(QCoreApplication::translate("TForm1", " mm"));
    p.MarginLabel->setBuddy(p.Margin);
    setHint(p.Margin, info("Margin").hint);
    giveWholeHint(p.Margin);

    // Has to follow the creation of the controls: the bind calls take the pointers by value, and
    // an earlier call would bind ones not yet set.
    bindSettings(p);
    p.layoutControls = {p.SBtn,   p.LBtn,      p.PBtn,      p.ZBtn,      p.S7,
                        p.S8,     p.SpinEdit1, p.SpinEdit2, p.SpinEdit3, p.singrow,
                        p.AddCap, p.Edit1,     p.Margin};
}

}  // namespace quorlen
