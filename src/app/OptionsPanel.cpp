/*
 * Builds the options controls at fixed positions and ties them to StripSettings in both
 * directions. buildOptionsPanel makes the frame first, because three of the helpers place controls
 * in it, and binds the settings last, when every control to be bound exists. The text font has no
 * control that holds it: it lives in the panel, and the colour switch only changes or mirrors its
 * colour. Handlers and settings functions refer to the panel itself, so it must outlive their use.
 * A panel is built once, since settings and preset actions are appended.
 */
#include "OptionsPanel.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QSignalBlocker>
#include <algorithm>

#include "compose/labeltemplate.h"
#include "picturefiles/registry.h"
#include "raster/error.h"
#include "strip/shippedpresets.h"

namespace quorlen {
namespace {

using namespace build;

QString resolutionText(int dpi) {
    return QCoreApplication::translate("TForm1", "%1 dpi").arg(dpi);
}

// The left column: filter and switches, then the label choice and the text font.

void followLayoutKind(OptionsPanel& p) {
    // Aspect enables both choices, Grid only the fit, Justified neither. The layout box, the ratio
    // box with its label and the fit box must all exist before this is called.
    p.CellRatio->setEnabled(cellRatioApplies(p));
    p.CellRatioLabel->setEnabled(cellRatioApplies(p));
    p.PhotoFit->setEnabled(fitApplies(p));
}

void buildPhotoOptions(OptionsPanel& p, QWidget* form) {
    QFrame* options = p.frame;
    place(new QLabel(translated(info("Filters").caption), options), 8, 6, 120, 16);
    p.Filters = place(new QComboBox(options), 8, 24, 120, 22);
    // The user may type a filter name. NoInsert keeps typed text out of the list, so the item
    // numbers stay those of kFilterNames.
    p.Filters->setEditable(true);
    p.Filters->setInsertPolicy(QComboBox::NoInsert);
    // Items go in by the order of kFilterNames because an item's index is used as the filter's
    // number, both for the default below and when settings are shown.
    for (std::string_view name : kFilterNames) {
        p.Filters->addItem(text(name));
    }
    p.Filters->setCurrentIndex(kDefaultFilter);
    setHint(p.Filters, info("Filters").hint);
    p.Sharpit = check(options, "Sharpit", 8, 52, 150);
    p.Copyit = check(options, "Copyit", 8, 74, 150);
    p.PageNum = check(options, "PageNum", 8, 96, 150);

    auto* labels = place(new QGroupBox(options), 170, 4, 130, 90);
    setHint(labels, kLabelGroupHint);
    p.T3 = radio(labels, "T3", 8, 6, 110);  // no hints of their own: they show the group's
    p.T1 = radio(labels, "T1", 8, 28, 110);
    p.T2 = radio(labels, "T2", 8, 50, 110);
    // Below the designed three, in the group's free space.
    p.T4 = radio(labels, "T4", 8, 69, 110);
    p.T4->setFixedHeight(18);
    // This makes the button group that buildOptionsPanel later reaches through T3 to add the
    // template's button, which does not exist yet.
    exclusive(form, {p.T3, p.T1, p.T2, p.T4});
    p.Button2 = place(new QPushButton(QCoreApplication::translate("TForm1", "Font"), options), 178,
                      96, 57, 24);
    setHint(p.Button2, QT_TRANSLATE_NOOP("TForm1", "Text font"));
    // Beside the font button, under the label group, where the frame was empty.
    p.TextColourAuto = check(options, "TextColourAuto", 240, 98, 66);
    p.TextColourAuto->setAccessibleName(
        QCoreApplication::translate("TForm1", "Text colour by background"));
    // The font's colour doubles as the switch's state: kColourByBackground stands in place of a
    // real colour. A blue font switched on has blue put aside in textColourBefore, and switching
    // off brings blue back. The comparisons keep the marker from being put aside as if it were a
    // colour, and keep a real colour already in the font from being overwritten.
    QObject::connect(p.TextColourAuto, &QCheckBox::toggled, p.TextColourAuto, [&p](bool on) {
        if (on && p.textFont.colour != kColourByBackground) {
            p.textColourBefore = p.textFont.colour;
            p.textFont.colour = kColourByBackground;
        } else if (!on && p.textFont.colour == kColourByBackground) {
            p.textFont.colour = p.textColourBefore;
        }
    });
}

// The template's field shows a template it cannot fill in red, with what is wrong as its hint.
void checkTemplateField(QLineEdit* field) {
    const QString hint = translated(info("LabelTemplate").hint);
    QString fault;
    // The template is built only to see whether it parses, and the object is dropped at once. The
    // message of the Error it throws becomes the field's hint.
    try {
        TextTemplate(field->text().toStdString(), TemplateKind::Label);
    } catch (const Error& e) {
        fault = QString::fromStdString(e.what());
    }
    if (fault.isEmpty()) {
        field->setPalette(QPalette());  // the application's, whatever its theme
    } else {
        // Starting from the field's own palette changes the text colour alone and leaves its other
        // colours as they are.
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, QColor(200, 0, 0));
        field->setPalette(palette);
    }
    // The same text goes into the hint property and the tool tip, so that the two never disagree.
    // Once the template parses again, both return to the normal hint.
    field->setProperty("hint", fault.isEmpty() ? hint : fault);
    field->setToolTip(fault.isEmpty() ? hint : fault);
}

// The row below the bottom row: the template label and the recorded marks.
void buildMarksRow(OptionsPanel& p, QWidget* form) {
    // The button is a child of the form and not of the label group box, so it joins the other
    // label choices only when buildOptionsPanel adds it to their group.
    p.T5 = radio(form, "T5", 24, 560, 80);
    p.LabelTemplate = place(new QLineEdit(form), 106, 558, 370, 24);
    p.LabelTemplate->setText(QString::fromUtf8(
        kDefaultLabelTemplate.data(), static_cast<qsizetype>(kDefaultLabelTemplate.size())));
    // Two signals are used on purpose. textChanged also comes when settings set the text, so a
    // loaded template is checked too. textEdited comes only from the user's typing, so loading a
    // template does not change the label choice.
    QObject::connect(p.LabelTemplate, &QLineEdit::textChanged, p.LabelTemplate,
                     [field = p.LabelTemplate] { checkTemplateField(field); });
    // A template typed is a template wanted on the photographs.
    QObject::connect(p.LabelTemplate, &QLineEdit::textEdited, p.T5,
                     [button = p.T5] { button->setChecked(true); });
    // The default text was set before the signal was connected, so the first check is made by
    // hand.
    checkTemplateField(p.LabelTemplate);
    p.ShowRating = check(form, "ShowRating", 490, 562, 105);
    p.ShowColourLabel = check(form, "ShowColourLabel", 600, 562, 150);
    // A row of its own under the template's: how the photographs are laid out, and where the
    // labels go.
    constexpr int kRow = 590;
    p.LayoutKindLabel =
        place(new QLabel(translated(info("LayoutKind").caption), form), 24, kRow + 4, 48, 16);
    p.LayoutKind = place(new QComboBox(form), 74, kRow, 100, 24);
    // Each item carries its enum value as data, and the settings go by that data and not by the
    // position, so items may be reordered without changing what is saved.
    p.LayoutKind->addItem(QCoreApplication::translate("TForm1", "Grid"),
                          int(PageArrangement::Grid));
    p.LayoutKind->addItem(QCoreApplication::translate("TForm1", "Aspect"),
                          int(PageArrangement::Aspect));
    p.LayoutKind->addItem(QCoreApplication::translate("TForm1", "Justified"),
                          int(PageArrangement::Justified));
    p.CellRatioLabel =
        place(new QLabel(translated(info("CellRatio").caption), form), 190, kRow + 4, 40, 16);
    p.CellRatio = place(new QComboBox(form), 232, kRow, 70, 24);
    // Each item holds its ratio as the settings write it; a settings file's other ratio (a film
    // frame's) is added when it is shown.
    p.CellRatio->addItem(QCoreApplication::translate("TForm1", "Auto"), QStringLiteral("auto"));
    // The ratio's text is both what is shown and the item's data, because the settings functions
    // find and read a ratio by that text.
    for (const CellRatio ratio : {CellRatio::ThreeTwo, CellRatio::FourThree, CellRatio::Square}) {
        const QString text = QString::fromStdString(cellRatioText(ratio));
        p.CellRatio->addItem(text, text);
    }
    p.PhotoFit = check(form, "PhotoFit", 316, kRow + 2, 70);
    p.LabelPlaceLabel =
        place(new QLabel(translated(info("LabelPlace").caption), form), 400, kRow + 4, 80, 16);
    p.LabelPlace = place(new QComboBox(form), 482, kRow, 130, 24);
    p.LabelPlace->addItem(QCoreApplication::translate("TForm1", "On photo"), int(LabelPlace::On));
    p.LabelPlace->addItem(QCoreApplication::translate("TForm1", "Under photo"),
                          int(LabelPlace::Under));
    p.LabelPlace->addItem(QCoreApplication::translate("TForm1", "On a band"),
                          int(LabelPlace::Band));
    // Cells and Fill only where they change the page, however the layout is chosen.
    QObject::connect(p.LayoutKind, &QComboBox::currentIndexChanged, p.LayoutKind,
                     [&p] { followLayoutKind(p); });
    // The first item became current before the signal was connected, so the enabled states for it
    // are set here.
    followLayoutKind(p);
    p.FilmLabel = place(new QLabel(translated(info("Film").caption), form), 626, kRow + 4, 34, 16);
    p.Film = place(new QLineEdit(form), 662, kRow, 130, 24);
    p.FilmLabel->setBuddy(p.Film);
    p.Film->setAccessibleName(translated(info("Film").caption));
    setHint(p.Film, info("Film").hint);
    // Each of these boxes has its caption in a separate label. The buddy passes the label's access
    // key to the box, and the accessible name gives a screen reader the caption.
    for (const auto& [box, label, name] :
         {std::tuple{p.LayoutKind, p.LayoutKindLabel, "LayoutKind"},
          std::tuple{p.CellRatio, p.CellRatioLabel, "CellRatio"},
          std::tuple{p.LabelPlace, p.LabelPlaceLabel, "LabelPlace"}}) {
        label->setBuddy(box);
        box->setAccessibleName(translated(info(name).caption));
        setHint(box, info(name).hint);
    }
    for (QWidget* added :
         std::initializer_list<QWidget*>{p.T5, p.ShowRating, p.ShowColourLabel, p.LayoutKind,
                                         p.CellRatio, p.PhotoFit, p.LabelPlace, p.Film}) {
        giveWholeHint(added);
    }
}

// The background's colour and picture, then the borders.
void buildBackgroundAndBorders(OptionsPanel& p, QWidget* form, DesktopServices& desktop) {
    QFrame* options = p.frame;
    // The inner function refers to the desktop object and not to this local helper, so it still
    // works after the build is over, as long as that object lives.
    auto picker = [&desktop](std::string_view name, Colour initial, QWidget* parent) {
        auto* field = new ColourPicker(
            initial, [&desktop](Colour c) { return desktop.chooseColour(c); }, parent);
        setHint(field, info(name).hint);
        return field;
    };
    place(new QLabel(translated(info("BackColor").caption), options), 312, 6, 130, 16);
    p.BackColor = place(picker("BackColor", kDefaultBackColour, options), 312, 24, 140, 22);
    p.DoTile = check(options, "DoTile", 312, 52, 170);
    // Below the background picture, so that no designed control moves.
    p.Upright = check(options, "Upright", 312, 100, 210);
    p.Upright->setChecked(info("Upright").defaultText == "on");
    // A cancelled dialog gives no value, which is passed on to the field as it is, and the tile
    // switch keeps its state. Choosing a picture only ever ticks the switch.
    p.TileFile =
        place(new FileNameField(
                  [&desktop, &p](const std::string& current) {
                      auto chosen = desktop.chooseOpenFile(
                          QCoreApplication::translate("TForm1", "Background picture").toStdString(),
                          current, TileFileBeforeDialog());
                      // A picture chosen is a picture wanted on the page.
                      if (chosen) {
                          p.DoTile->setChecked(true);
                      }
                      return chosen;
                  },
                  options),
              312, 74, 200, 22);
    setHint(p.TileFile, info("TileFile").hint);

    auto* borders = place(new QGroupBox(translated(kBorderGroupLabel), options), 530, 4, 190, 112);
    p.NBorder = radio(borders, "NBorder", 8, 18, 170);
    p.RBorder = radio(borders, "RBorder", 8, 40, 170);
    p.SBorder = radio(borders, "SBorder", 8, 62, 170);
    p.PBorder = radio(borders, "PBorder", 8, 84, 100);
    // The borders form a group of their own, so choosing one leaves the label choice alone.
    exclusive(form, {p.NBorder, p.RBorder, p.SBorder, p.PBorder});
    // Positions count from the group box here. The PBorder button is 100 wide from 8 and so ends
    // at 108, just where the colour field begins on the same row.
    p.BordColor = place(picker("BordColor", kDefaultBorderColour, borders), 108, 84, 76, 22);
}

// The right column: Latest, and above it, where the frame was empty, Resolution and Settings.
void buildRightColumn(OptionsPanel& p, QWidget* form) {
    QFrame* options = p.frame;
    p.Latest = place(new QPushButton(QCoreApplication::translate("TForm1", "Latest"), options), 740,
                     90, 100, 26);
    setHint(p.Latest, QT_TRANSLATE_NOOP("TForm1", "View web file on latest version"));
    p.ResolutionLabel =
        place(new QLabel(translated(info("Resolution").caption), options), 740, 6, 100, 16);
    p.Resolution = place(new QComboBox(options), 740, 24, 100, 22);
    // The data is the resolution in dots per inch, and 0 is the value for the screen.
    p.Resolution->addItem(QCoreApplication::translate("TForm1", "Screen"), 0);
    for (const int dpi : {150, 300, 600}) {
        p.Resolution->addItem(resolutionText(dpi), dpi);
    }
    setHint(p.Resolution, info("Resolution").hint);
    p.SettingsButton = place(new QToolButton(options), 740, 58, 100, 26);
    p.SettingsButton->setText(QCoreApplication::translate("TForm1", "Settings"));
    p.SettingsButton->setPopupMode(QToolButton::InstantPopup);
    setHint(p.SettingsButton,
            QT_TRANSLATE_NOOP("TForm1", "Save, load or reset every setting of the window"));
    auto* settingsMenu = new QMenu(p.SettingsButton);
    p.SaveSettings1 =
        settingsMenu->addAction(QCoreApplication::translate("TForm1", "Save settings..."));
    p.LoadSettings1 =
        settingsMenu->addAction(QCoreApplication::translate("TForm1", "Load settings..."));
    p.FilmPresets1 =
        settingsMenu->addMenu(QCoreApplication::translate("TForm1", "&Film index prints"));
    // Each action carries its preset's file path as data, so one handler can serve them all by
    // reading the data of the action that was triggered.
    for (const ShippedPreset& preset : shippedPresets()) {
        QAction* action = p.FilmPresets1->addAction(QString::fromStdString(preset.title));
        action->setData(QString::fromStdString(preset.file.string()));
        p.FilmPresetActions.push_back(action);
    }
    // Without presets the submenu would open empty, so it is greyed instead.
    p.FilmPresets1->setEnabled(!p.FilmPresetActions.empty());
    p.ResetSettings1 =
        settingsMenu->addAction(QCoreApplication::translate("TForm1", "Reset to defaults"));
    settingsMenu->addSeparator();
    p.Messages1 = settingsMenu->addAction(QCoreApplication::translate("TForm1", "Messages..."));
    p.Messages1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    p.Manual1 = settingsMenu->addAction(QCoreApplication::translate("TForm1", "Manual"));
    p.Manual1->setShortcut(QKeySequence::HelpContents);
    p.About1 = settingsMenu->addAction(QCoreApplication::translate("TForm1", "About Quorlen"));
    // The window holds them too, so that their keys work while the menu is closed.
    form->addActions({p.Messages1, p.Manual1});
    p.SettingsButton->setMenu(settingsMenu);
    // The shortcut belongs to the form, so it opens the menu from anywhere in the window and not
    // only while the button has the focus.
    p.SettingsKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), form);
    QObject::connect(p.SettingsKey, &QShortcut::activated, p.SettingsButton,
                     [button = p.SettingsButton] { button->showMenu(); });
}

// The controls are handed over as pointers, so each one must have been created by now, including
// the two link controls that buildOptionsPanel makes after its helpers.
void bindSettings(OptionsPanel& p) {
    bindColour(p, p.BackColor, &StripSettings::backColour);
    bindCheck(p, p.DoTile, &StripSettings::doTile);
    bindChoice(p,
               {{p.NBorder, PhotoBorder::None},
                {p.RBorder, PhotoBorder::Raised},
                {p.SBorder, PhotoBorder::Sunken},
                {p.PBorder, PhotoBorder::Plain}},
               &StripSettings::border);
    bindColour(p, p.BordColor, &StripSettings::borderColour);
    // T5 is listed with the others although it sits on another row: left out, the template label
    // could be neither saved nor shown from settings.
    bindChoice(p,
               {{p.T3, PhotoLabel::Nothing},
                {p.T1, PhotoLabel::Serial},
                {p.T2, PhotoLabel::FileName},
                {p.T4, PhotoLabel::DateTaken},
                {p.T5, PhotoLabel::Template}},
               &StripSettings::label);
    bindCheck(p, p.ShowRating, &StripSettings::showRating);
    bindCheck(p, p.ShowColourLabel, &StripSettings::showColourLabel);
    bindCheck(p, p.PageNum, &StripSettings::pageNumber);
    bindCheck(p, p.Sharpit, &StripSettings::sharpen);
    bindCheck(p, p.Upright, &StripSettings::upright);
    bindCheck(p, p.RelativeLinks, &StripSettings::relativeLinks);
    bindCheck(p, p.Copyit, &StripSettings::copyToClipboard);
    // The first function gathers the remaining values from the controls, the second shows them. A
    // field added to one needs its counterpart in the other, or it will not survive saving and
    // loading.
    p.settings.push_back({
        [&p](StripSettings& s) {
            s.tileFile = p.TileFile->fileName();
            s.labelTemplate = p.LabelTemplate->text().toStdString();
            s.film = p.Film->text().toStdString();
            // The font comes from the panel, where the colour switch has already put its change.
            s.textFont = p.textFont;
            s.resolution = p.Resolution->currentData().toInt();
            s.mapLinks = static_cast<LinkStyle>(p.MapLinks->currentData().toInt());
            s.labelPlace = static_cast<LabelPlace>(p.LabelPlace->currentData().toInt());
            s.arrangement = static_cast<PageArrangement>(p.LayoutKind->currentData().toInt());
            // A text that is no known ratio is stored as Auto.
            s.cellRatio = readCellRatio(p.CellRatio->currentData().toString().toStdString())
                              .value_or(CellRatio::Auto);
            s.fit = p.PhotoFit->isChecked() ? PhotoFit::Fill : PhotoFit::Fit;
            // The text is read and not the index, because a typed name may differ from the item
            // last chosen.
            s.filter = filterIndex(p.Filters->currentText().toStdString());
        },
        [&p](const StripSettings& s) {
            p.TileFile->setFileName(s.tileFile);
            p.LabelTemplate->setText(QString::fromStdString(s.labelTemplate));
            p.Film->setText(QString::fromStdString(s.film));
            // The font must be stored first, since showTextColour sets the switch from it.
            p.textFont = s.textFont;
            showTextColour(p);
            // findData gives -1 for a value the box does not have, and max turns that into 0, the
            // first item. The boxes for the links and the layout do the same.
            p.LabelPlace->setCurrentIndex(std::max(0, p.LabelPlace->findData(int(s.labelPlace))));
            // A resolution the list does not have (from a settings file) is added to it.
            int index = p.Resolution->findData(s.resolution);
            // With 200 from a settings file, findData gives -1. The box holds Screen, 150, 300 and
            // 600, so "200 dpi" becomes the fifth item and index 4 is chosen. Falling back to the
            // first item would silently change the resolution at the next save.
            if (index < 0) {
                p.Resolution->addItem(resolutionText(s.resolution), s.resolution);
                index = p.Resolution->count() - 1;
            }
            p.Resolution->setCurrentIndex(index);
            p.MapLinks->setCurrentIndex(std::max(0, p.MapLinks->findData(int(s.mapLinks))));
            p.LayoutKind->setCurrentIndex(std::max(0, p.LayoutKind->findData(int(s.arrangement))));
            const QString ratio = QString::fromStdString(cellRatioText(s.cellRatio));
            int ratioIndex = p.CellRatio->findData(ratio);
            // An unlisted ratio is appended in the same way as a resolution, and it stays in the
            // box for later choices.
            if (ratioIndex < 0) {
                p.CellRatio->addItem(ratio, ratio);
                ratioIndex = p.CellRatio->count() - 1;
            }
            p.CellRatio->setCurrentIndex(ratioIndex);
            p.PhotoFit->setChecked(s.fit == PhotoFit::Fill);
            // The layout box signals only when its index changes, so the enabled states are
            // brought in line here in either case.
            followLayoutKind(p);
            // Valid numbers run from 0 to one below the count; with any other number the box keeps
            // what it shows.
            if (s.filter >= 0 && s.filter < p.Filters->count()) {
                p.Filters->setCurrentIndex(s.filter);
            }
        },
    });
}

}  // namespace

void buildOptionsPanel(OptionsPanel& p, QWidget* form, DesktopServices& desktop) {
    p.frame = place(new QFrame(form), 16, 397, 850, 124);
    p.frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    buildPhotoOptions(p, form);
    // Both helpers must have run before the next statement: the first creates the group that T3
    // belongs to, this one creates T5.
    buildMarksRow(p, form);
    // The template's button is one of the label choices, though it sits on its own row.
    p.T3->group()->addButton(p.T5);
    buildBackgroundAndBorders(p, form, desktop);
    buildRightColumn(p, form);

    p.Print1 =
        command(form, QT_TRANSLATE_NOOP("TForm1", "Print"),
                QT_TRANSLATE_NOOP("TForm1", "Print every page of the run"), 803, 528, 63, 25);
    p.Print1->setShortcut(QKeySequence::Print);
    p.RelativeLinks =
        place(new QCheckBox(translated(info("RelativeLinks").caption), form), 600, 530, 190, 20);
    setHint(p.RelativeLinks, info("RelativeLinks").hint);
    p.MapLinksLabel =
        place(new QLabel(translated(info("MapLinks").caption), form), 330, 532, 70, 16);
    p.MapLinks = place(new QComboBox(form), 400, 528, 180, 24);
    p.MapLinks->addItem(QCoreApplication::translate("TForm1", "File name"),
                        int(LinkStyle::FileName));
    p.MapLinks->addItem(QCoreApplication::translate("TForm1", "Relative path"),
                        int(LinkStyle::Relative));
    p.MapLinks->addItem(QCoreApplication::translate("TForm1", "Absolute address"),
                        int(LinkStyle::Absolute));
    p.MapLinksLabel->setBuddy(p.MapLinks);
    setHint(p.MapLinks, info("MapLinks").hint);
    for (QWidget* added : std::initializer_list<QWidget*>{p.Resolution, p.SettingsButton, p.Print1,
                                                          p.RelativeLinks, p.MapLinks, p.Upright}) {
        giveWholeHint(added);
    }
    tipShortcut(p.Print1, p.Print1->shortcut());
    // The key is read from the shortcut itself, so the tip follows if the key is changed in
    // buildRightColumn.
    tipShortcut(p.SettingsButton, p.SettingsKey->key());

    // This must stay below the creation of RelativeLinks and MapLinks, which are bound here as
    // well.
    bindSettings(p);
    p.layoutControls = {p.Resolution, p.LayoutKind, p.CellRatio, p.PhotoFit};
}

void showTextColour(OptionsPanel& p) {
    // The switch follows the font here, so its toggled signal is held back and listeners do not
    // take the update for a user's click. The block ends when the function returns.
    const QSignalBlocker quiet(p.TextColourAuto);
    p.TextColourAuto->setChecked(p.textFont.colour == kColourByBackground);
}

std::string TileFileBeforeDialog() {
    return pictureFormats().FormatFilterText(ReaderKind::AnyPicture);
}

bool cellRatioApplies(const OptionsPanel& p) {
    // The item's data decides and not its position. A box without a current item gives 0, which is
    // then read as the arrangement with that value.
    return static_cast<PageArrangement>(p.LayoutKind->currentData().toInt()) ==
           PageArrangement::Aspect;
}

bool fitApplies(const OptionsPanel& p) {
    // This holds for Grid as well as Aspect, so the fit can be chosen in a grid although the ratio
    // cannot.
    return static_cast<PageArrangement>(p.LayoutKind->currentData().toInt()) !=
           PageArrangement::Justified;
}

}  // namespace quorlen
