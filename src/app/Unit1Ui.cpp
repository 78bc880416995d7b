#include "Unit1Ui.h"

#include <QButtonGroup>
#include <QFont>
#include <QGroupBox>
#include <QLocale>
#include <QTranslator>

#include "picturefiles/registry.h"
#include "strip/papers.h"
#include "strip/settings.h"

namespace quorlen {
namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A text of the window in the user's language, when a translation is installed.
QString translated(std::string_view source) {
    return source.empty() ? QString()
                          : QCoreApplication::translate("TForm1", std::string(source).c_str());
}

const ControlInfo& info(std::string_view name) {
    return *findControl(name);
}

template <typename W>
W* place(W* widget, int x, int y, int w, int h) {
    widget->setGeometry(x, y, w, h);
    return widget;
}

}  // namespace

void buildUi(Unit1Ui& ui, QWidget* form, DesktopServices& desktop) {
    form->setWindowTitle(QString());
    form->setMinimumSize(890, 589);
    form->resize(890, 589);
    QFont windowFont(QStringLiteral("Lucida Sans"));
    windowFont.setPixelSize(12);
    form->setFont(windowFont);
    form->setAutoFillBackground(true);
    auto scheme = [&desktop]() -> const SystemColours& { return desktop.systemColours(); };

    // Page set-up group.
    auto* setup = place(new QGroupBox(form), 15, 20, 506, 93);
    auto exclusive = [form](std::initializer_list<QRadioButton*> buttons) {
        auto* group = new QButtonGroup(form);
        for (QRadioButton* b : buttons) {
            group->addButton(b);
        }
    };
    auto radio = [&](QWidget* parent, std::string_view name, int x, int y, int w) {
        const ControlInfo& c = info(name);
        auto* button = place(new QRadioButton(translated(c.caption), parent), x, y, w, 20);
        setHint(button, c.hint);
        button->setChecked(c.defaultText == "on");
        return button;
    };
    ui.SBtn = radio(setup, "SBtn", 8, 10, 60);
    ui.LBtn = radio(setup, "LBtn", 70, 10, 105);
    ui.PBtn = radio(setup, "PBtn", 178, 10, 95);
    ui.ZBtn = radio(setup, "ZBtn", 276, 10, 45);
    exclusive({ui.SBtn, ui.LBtn, ui.PBtn, ui.ZBtn});
    ui.S7 = place(new IntField(true, true, setup), 322, 10, 40, 20);
    place(new QLabel(QStringLiteral("X"), setup), 366, 12, 10, 16);
    ui.S8 = place(new IntField(true, true, setup), 378, 10, 40, 20);
    // In the free space after the millimetre fields: common papers fill them in.
    ui.PaperButton = place(new QToolButton(setup), 421, 10, 22, 20);
    ui.PaperButton->setPopupMode(QToolButton::InstantPopup);
    ui.PaperButton->setArrowType(Qt::DownArrow);
    setHint(ui.PaperButton, QT_TRANSLATE_NOOP("TForm1", "Fill in the size of a paper"));
    auto* papers = new QMenu(ui.PaperButton);
    for (const Paper& paper : paperSizes()) {
        for (const bool landscape : {false, true}) {
            const int w = landscape ? paper.heightMm : paper.widthMm;
            const int h = landscape ? paper.widthMm : paper.heightMm;
            const QString label =
                QString::fromUtf8(paper.label.data(), static_cast<qsizetype>(paper.label.size()));
            QAction* item = papers->addAction(
                (landscape ? QCoreApplication::translate("TForm1", "%1 landscape (%2 x %3 mm)")
                           : QCoreApplication::translate("TForm1", "%1 (%2 x %3 mm)"))
                    .arg(label)
                    .arg(w)
                    .arg(h));
            QObject::connect(item, &QAction::triggered, form, [&ui, w, h] {
                ui.S7->setValue(w);
                ui.S8->setValue(h);
                ui.ZBtn->setChecked(true);
            });
        }
    }
    ui.PaperButton->setMenu(papers);
    ui.S7->setText(text(info("S7").defaultText));
    ui.S8->setText(text(info("S8").defaultText));
    setHint(ui.S7, info("S7").hint);
    setHint(ui.S8, info("S8").hint);
    ui.S6 = place(new IntField(false, false, setup), 450, 10, 48, 20);
    setHint(ui.S6, info("S6").hint);

    auto labelled = [&](std::string_view caption, int x, int y) {
        place(new QLabel(translated(caption), setup), x, y, 70, 14);
    };
    auto spin = [&](std::string_view name, SpinRule rule, int x) {
        const ControlInfo& c = info(name);
        labelled(c.caption, x, 38);
        auto* field = place(new SpinField(rule, setup), x, 54, 58, 22);
        field->setTextQuietly(text(c.defaultText));
        setHint(field, c.hint);
        setHint(field->edit(), c.hint);
        return field;
    };
    ui.SpinEdit1 = spin("SpinEdit1", kColumnsRule, 8);
    ui.SpinEdit2 = spin("SpinEdit2", kCellRule, 72);
    ui.SpinEdit3 = spin("SpinEdit3", kSpacerRule, 136);
    ui.singrow = place(new QCheckBox(translated(info("singrow").caption), setup), 200, 56, 60, 20);
    setHint(ui.singrow, info("singrow").hint);
    auto result = [&](std::string_view name, int x) {
        labelled(info(name).caption, x, 38);
        auto* field = place(new IntField(false, false, setup), x, 54, 58, 22);
        field->setText(text(info(name).defaultText));
        return field;
    };
    ui.S3 = result("S3", 272);
    ui.S4 = result("S4", 348);
    ui.S5 = result("S5", 424);

    // Caption row.
    ui.AddCap = place(new QCheckBox(translated(info("AddCap").caption), form), 16, 122, 100, 20);
    setHint(ui.AddCap, info("AddCap").hint);
    ui.Edit1 = place(new QLineEdit(text(kDefaultCaption), form), 120, 120, 328, 24);
    setHint(ui.Edit1, info("Edit1").hint);
    ui.Button11 = place(new QPushButton(QCoreApplication::translate("TForm1", "Font"), form), 453,
                        120, 57, 25);
    setHint(ui.Button11, QT_TRANSLATE_NOOP("TForm1", "Caption font"));

    // File list with its context menu and drop target.
    ui.FilesList = place(new WholeRowsListView(form), 16, 151, 505, 214);
    ui.FilesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui.FilesList->setUniformItemSizes(true);
    ui.FilesList->setContextMenuPolicy(Qt::CustomContextMenu);
    setHint(ui.FilesList,
            QT_TRANSLATE_NOOP("TForm1", "Drop files here. Double click a file name to view image"));
    ui.PopupMenu2 = new QMenu(ui.FilesList);
    // A menu item that also works as a key of the list, when it has one.
    auto action = [&](const char* caption, const QKeySequence& keys) {
        QAction* a = ui.PopupMenu2->addAction(translated(caption));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetShortcut);
        ui.FilesList->addAction(a);
        return a;
    };
    ui.Selectall1 =
        action(QT_TRANSLATE_NOOP("TForm1", "Select all"), QKeySequence(Qt::CTRL | Qt::Key_A));
    ui.Delete1 =
        action(QT_TRANSLATE_NOOP("TForm1", "Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The Delete key alone removes the selection too, as in any list of files.
    ui.Delete1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence::Delete});
    ui.Moveafileup1 =
        action(QT_TRANSLATE_NOOP("TForm1", "Move a file up"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    ui.Moveafiledown1 = action(QT_TRANSLATE_NOOP("TForm1", "Move a file down"),
                               QKeySequence(Qt::CTRL | Qt::Key_Down));
    ui.Copyfiles1 = action(QT_TRANSLATE_NOOP("TForm1", "Copy selected file names "),
                           QKeySequence(Qt::CTRL | Qt::Key_C));
    ui.Pastefiles1 =
        action(QT_TRANSLATE_NOOP("TForm1", "Paste file names"), QKeySequence(Qt::CTRL | Qt::Key_V));
    ui.PopupMenu2->addSeparator();
    ui.SortByName1 = action(QT_TRANSLATE_NOOP("TForm1", "Sort by name"), {});
    ui.SortByDate1 = action(QT_TRANSLATE_NOOP("TForm1", "Sort by date taken"), {});
    ui.SortByFileDate1 = action(QT_TRANSLATE_NOOP("TForm1", "Sort by file date"), {});
    ui.Reverse1 = action(QT_TRANSLATE_NOOP("TForm1", "Reverse order"), {});
    QObject::connect(ui.FilesList, &QWidget::customContextMenuRequested, ui.PopupMenu2,
                     [menu = ui.PopupMenu2, list = ui.FilesList](const QPoint& at) {
                         menu->popup(list->viewport()->mapToGlobal(at));
                     });
    ui.FileDrop1 = new TFileDrop(form);
    ui.FileDrop1->setDropControl(ui.FilesList);

    ui.ProgressBar1 = place(new QProgressBar(form), 16, 372, 505, 14);
    ui.ProgressBar1->setTextVisible(false);
    ui.ProgressBar1->setRange(0, 100);

    // Preview panel.
    ui.Panel2 = place(new QFrame(form), 536, 21, 329, 332);
    ui.Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ui.Panel2->setLineWidth(6);
    ui.Panel2->setStyleSheet(QStringLiteral("QFrame#preview { background: white; }"));
    ui.Panel2->setObjectName(QStringLiteral("preview"));
    QFont previewFont(QStringLiteral("Arial"));
    previewFont.setPixelSize(12);
    ui.Panel2->setFont(previewFont);
    ui.Image1 = place(new QLabel(ui.Panel2), 8, 8, 313, 316);
    ui.Image1->setAlignment(Qt::AlignCenter);
    ui.Label2 =
        place(new BackedLabel(QCoreApplication::translate("TForm1", "File: 0/0"), ui.Panel2), 10,
              306, 150, 16);
    ui.Label2->setIndent(2);
    ui.Button6 = place(new QPushButton(QStringLiteral("<<"), ui.Panel2), 8, 153, 25, 25);
    ui.Button7 = place(new QPushButton(QStringLiteral(">>"), ui.Panel2), 296, 153, 25, 25);
    ui.Button8 = place(new QPushButton(QStringLiteral("O"), ui.Panel2), 152, 299, 25, 25);
    // Opaque, so that they read on any picture.
    for (QPushButton* b : {ui.Button6, ui.Button7, ui.Button8}) {
        b->setAutoFillBackground(true);
    }
    setHint(ui.Button6, QT_TRANSLATE_NOOP("TForm1", "Rotate image left"));
    setHint(ui.Button7, QT_TRANSLATE_NOOP("TForm1", "Rotate image right"));
    setHint(ui.Button8, QT_TRANSLATE_NOOP("TForm1", "OVERWRITE ORIGINAL FILE with rotated image"));

    // Command row.
    auto command = [&](const char* caption, std::string_view hint, int x, int y, int w, int h) {
        auto* button = place(new QPushButton(translated(caption), form), x, y, w, h);
        setHint(button, hint);
        return button;
    };
    ui.Button1 =
        command(QT_TRANSLATE_NOOP("TForm1", "GO"),
                QT_TRANSLATE_NOOP("TForm1", "Create/continue photo strip pages"), 538, 366, 62, 24);
    ui.Button3 =
        command(QT_TRANSLATE_NOOP("TForm1", "Restart"),
                QT_TRANSLATE_NOOP("TForm1", "Reset counter to first file"), 605, 365, 63, 25);
    ui.Button9 =
        command(QT_TRANSLATE_NOOP("TForm1", "<P"),
                QT_TRANSLATE_NOOP("TForm1", "Reset counter back one page"), 672, 365, 27, 25);
    ui.Button10 =
        command(QT_TRANSLATE_NOOP("TForm1", "P>"),
                QT_TRANSLATE_NOOP("TForm1", "Reset counter forward one page"), 704, 365, 27, 25);
    ui.Button4 =
        command(QT_TRANSLATE_NOOP("TForm1", "    View"),
                QT_TRANSLATE_NOOP("TForm1", "View image in associated viewer"), 735, 365, 63, 25);
    ui.Button5 = command(QT_TRANSLATE_NOOP("TForm1", "    Save"), "", 803, 365, 63, 25);
    ui.LocView = place(new QCheckBox(form), 741, 369, 14, 17);
    ui.Mapit = place(new QCheckBox(form), 810, 369, 13, 17);
    setHint(ui.LocView, info("LocView").hint);
    setHint(ui.Mapit, info("Mapit").hint);

    // Options panel.
    auto* options = place(new QFrame(form), 16, 397, 850, 124);
    options->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto check = [&](std::string_view name, int x, int y, int w) {
        const ControlInfo& c = info(name);
        auto* box = place(new QCheckBox(translated(c.caption), options), x, y, w, 20);
        setHint(box, c.hint);
        return box;
    };
    place(new QLabel(translated(info("Filters").caption), options), 8, 6, 120, 16);
    ui.Filters = place(new QComboBox(options), 8, 24, 120, 22);
    ui.Filters->setEditable(true);
    ui.Filters->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view name : kFilterNames) {
        ui.Filters->addItem(text(name));
    }
    ui.Filters->setCurrentIndex(kDefaultFilter);
    setHint(ui.Filters, info("Filters").hint);
    ui.Sharpit = check("Sharpit", 8, 52, 150);
    ui.Copyit = check("Copyit", 8, 74, 150);
    ui.PageNum = check("PageNum", 8, 96, 150);

    auto* labels = place(new QGroupBox(options), 170, 4, 130, 90);
    setHint(labels, kLabelGroupHint);
    ui.T3 = radio(labels, "T3", 8, 6, 110);  // no hints of their own: they show the group's
    ui.T1 = radio(labels, "T1", 8, 28, 110);
    ui.T2 = radio(labels, "T2", 8, 50, 110);
    // Below the designed three, in the group's free space.
    ui.T4 = radio(labels, "T4", 8, 69, 110);
    ui.T4->setFixedHeight(18);
    exclusive({ui.T3, ui.T1, ui.T2, ui.T4});
    ui.Button2 = place(new QPushButton(QCoreApplication::translate("TForm1", "Font"), options), 178,
                       96, 57, 24);
    setHint(ui.Button2, QT_TRANSLATE_NOOP("TForm1", "Text font"));

    auto picker = [&](std::string_view name, Colour initial, QWidget* parent) {
        auto* field = new ColourPicker(
            initial, [&desktop](Colour c) { return desktop.chooseColour(c); }, scheme(), parent);
        setHint(field, info(name).hint);
        return field;
    };
    place(new QLabel(translated(info("BackColor").caption), options), 312, 6, 130, 16);
    ui.BackColor = place(picker("BackColor", kDefaultBackColour, options), 312, 24, 140, 22);
    ui.DoTile = check("DoTile", 312, 52, 170);
    // Below the background picture, so that no designed control moves.
    ui.Upright = check("Upright", 312, 100, 210);
    ui.Upright->setChecked(info("Upright").defaultText == "on");
    ui.TileFile = place(new FileNameField(
                            [&desktop](const std::string& current) {
                                return desktop.chooseOpenFile(current, TileFileBeforeDialog());
                            },
                            options),
                        312, 74, 200, 22);
    setHint(ui.TileFile, info("TileFile").hint);

    auto* borders = place(new QGroupBox(translated(kBorderGroupLabel), options), 530, 4, 190, 112);
    ui.NBorder = radio(borders, "NBorder", 8, 18, 170);
    ui.RBorder = radio(borders, "RBorder", 8, 40, 170);
    ui.SBorder = radio(borders, "SBorder", 8, 62, 170);
    ui.PBorder = radio(borders, "PBorder", 8, 84, 100);
    exclusive({ui.NBorder, ui.RBorder, ui.SBorder, ui.PBorder});
    ui.BordColor = place(picker("BordColor", kDefaultBorderColour, borders), 108, 84, 76, 22);
    ui.Latest = place(new QPushButton(QCoreApplication::translate("TForm1", "Latest"), options),
                      740, 90, 100, 26);
    setHint(ui.Latest, QT_TRANSLATE_NOOP("TForm1", "View web file on latest version"));
    // Above Settings, where the options panel is empty, so that no designed control moves.
    place(new QLabel(QCoreApplication::translate("TForm1", "Resolution"), options), 740, 6, 100,
          16);
    ui.Resolution = place(new QComboBox(options), 740, 24, 100, 22);
    ui.Resolution->addItem(QCoreApplication::translate("TForm1", "Screen"), 0);
    for (const int dpi : {150, 300, 600}) {
        ui.Resolution->addItem(QCoreApplication::translate("TForm1", "%1 dpi").arg(dpi), dpi);
    }
    setHint(ui.Resolution, QT_TRANSLATE_NOOP("TForm1",
                                             "Pages as the screen shows them, or for print at this "
                                             "many dots per inch"));
    // Above Latest, where the options panel is empty, so that no designed control moves.
    ui.SettingsButton = place(new QToolButton(options), 740, 58, 100, 26);
    ui.SettingsButton->setText(QCoreApplication::translate("TForm1", "Settings"));
    ui.SettingsButton->setPopupMode(QToolButton::InstantPopup);
    setHint(ui.SettingsButton,
            QT_TRANSLATE_NOOP("TForm1", "Save, load or reset every setting of the window"));
    auto* settingsMenu = new QMenu(ui.SettingsButton);
    ui.SaveSettings1 =
        settingsMenu->addAction(QCoreApplication::translate("TForm1", "Save settings..."));
    ui.LoadSettings1 =
        settingsMenu->addAction(QCoreApplication::translate("TForm1", "Load settings..."));
    ui.ResetSettings1 =
        settingsMenu->addAction(QCoreApplication::translate("TForm1", "Reset to defaults"));
    ui.SettingsButton->setMenu(settingsMenu);

    ui.Print1 =
        command(QT_TRANSLATE_NOOP("TForm1", "Print"),
                QT_TRANSLATE_NOOP("TForm1", "Print every page of the run"), 803, 528, 63, 25);
    ui.Print1->setShortcut(QKeySequence::Print);
    ui.RelativeLinks =
        place(new QCheckBox(QCoreApplication::translate("TForm1", "Relative links in PDF"), form),
              600, 530, 190, 20);
    setHint(ui.RelativeLinks, QT_TRANSLATE_NOOP("TForm1",
                                                "A saved PDF links the photographs relative to its "
                                                "folder, for sheets shared together with them"));

    // What a larger window gives goes to the list (height) and the preview (both ways).
    const auto follow = [&ui](QWidget* widget, double moveX, double moveY, double growWidth,
                              double growHeight) {
        ui.growth.push_back({widget, widget->geometry(), moveX, moveY, growWidth, growHeight});
    };
    follow(ui.FilesList, 0, 0, 0, 1);
    follow(ui.ProgressBar1, 0, 1, 0, 0);
    follow(ui.Panel2, 0, 0, 1, 1);
    follow(ui.Image1, 0, 0, 1, 1);
    follow(ui.Button6, 0, 0.5, 0, 0);
    follow(ui.Button7, 1, 0.5, 0, 0);
    follow(ui.Button8, 0.5, 1, 0, 0);
    follow(ui.Label2, 0, 1, 0, 0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui.Button1, ui.Button3, ui.Button9, ui.Button10,
                                         ui.Button4, ui.Button5, ui.LocView, ui.Mapit}) {
        follow(w, 0, 1, 0, 0);
    }
    follow(options, 0, 1, 1, 0);
    follow(ui.Print1, 0, 1, 0, 0);
    follow(ui.RelativeLinks, 0, 1, 0, 0);
    follow(ui.Latest, 1, 0, 0, 0);
    follow(ui.SettingsButton, 1, 0, 0, 0);

    ui.StatusBarGr1 = new TStatusBarGr(form);
    setHint(ui.StatusBarGr1,
            QT_TRANSLATE_NOOP("TForm1", "Font, single image size in pixels and page size in mm"));
}

std::vector<QWidget*> Unit1Ui::layoutControls() const {
    return {SBtn,      LBtn,      PBtn,    ZBtn,   S7,    S8,        SpinEdit1,
            SpinEdit2, SpinEdit3, singrow, AddCap, Edit1, Resolution};
}

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

void installTranslations(QCoreApplication& application) {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(), QStringLiteral("quorlen"), QStringLiteral("_"),
                         QStringLiteral(":/i18n"))) {
        translator->setParent(&application);  // it lives as long as the application
        QCoreApplication::installTranslator(translator.release());
    }
}

void placeForSize(Unit1Ui& ui, QSize size) {
    constexpr int kDesignedWidth = 890, kDesignedHeight = 589, kStatusHeight = 26;
    const int dx = std::max(0, size.width() - kDesignedWidth);
    const int dy = std::max(0, size.height() - kDesignedHeight);
    for (const Unit1Ui::Growth& g : ui.growth) {
        g.widget->setGeometry(g.designed.x() + static_cast<int>(g.moveX * dx),
                              g.designed.y() + static_cast<int>(g.moveY * dy),
                              g.designed.width() + static_cast<int>(g.growWidth * dx),
                              g.designed.height() + static_cast<int>(g.growHeight * dy));
    }
    ui.StatusBarGr1->setGeometry(0, size.height() - kStatusHeight, size.width(), kStatusHeight);
}

void installFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                              QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("Lucida Sans"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    // Page captions keep the wide face they have always been drawn with.
    QFont::insertSubstitution(QStringLiteral("Lucida Sans Unicode"), QStringLiteral("DejaVu Sans"));
}

std::string TileFileBeforeDialog() {
    return pictureFormats().FormatFilterText(ReaderKind::AnyPicture);
}

void onLayoutChange(Unit1Ui& ui, QObject* context, const std::function<void()>& recalculate) {
    for (QRadioButton* b : {ui.SBtn, ui.LBtn, ui.PBtn, ui.ZBtn}) {
        QObject::connect(b, &QRadioButton::toggled, context, [recalculate](bool on) {
            if (on) {
                recalculate();
            }
        });
    }
    for (SpinField* f : {ui.SpinEdit1, ui.SpinEdit2, ui.SpinEdit3}) {
        QObject::connect(f, &SpinField::changed, context, recalculate);
    }
    for (IntField* f : {ui.S6, ui.S7, ui.S8}) {
        QObject::connect(f, &QLineEdit::textChanged, context, recalculate);
    }
    QObject::connect(ui.singrow, &QCheckBox::toggled, context, recalculate);
    QObject::connect(ui.Resolution, &QComboBox::currentIndexChanged, context, recalculate);
    QObject::connect(ui.AddCap, &QCheckBox::toggled, context, recalculate);
    QObject::connect(ui.Edit1, &QLineEdit::textChanged, context, recalculate);
}

StripSettings readSettings(const Unit1Ui& ui) {
    StripSettings s;
    s.mode = ui.SBtn->isChecked()   ? PageMode::Single
             : ui.PBtn->isChecked() ? PageMode::A4Portrait
             : ui.ZBtn->isChecked() ? PageMode::Custom
                                    : PageMode::A4Landscape;
    s.customWidthMm = ui.S7->value();
    s.customHeightMm = ui.S8->value();
    s.columnsText = ui.SpinEdit1->text().toStdString();
    s.cellText = ui.SpinEdit2->text().toStdString();
    s.spacer = ui.SpinEdit3->value();
    s.singleRow = ui.singrow->isChecked();

    s.backColour = ui.BackColor->colour();
    s.doTile = ui.DoTile->isChecked();
    s.tileFile = ui.TileFile->fileName();
    s.border = ui.RBorder->isChecked()   ? PhotoBorder::Raised
               : ui.SBorder->isChecked() ? PhotoBorder::Sunken
               : ui.PBorder->isChecked() ? PhotoBorder::Plain
                                         : PhotoBorder::None;
    s.borderColour = ui.BordColor->colour();
    s.label = ui.T1->isChecked()   ? PhotoLabel::Serial
              : ui.T2->isChecked() ? PhotoLabel::FileName
              : ui.T4->isChecked() ? PhotoLabel::DateTaken
                                   : PhotoLabel::Nothing;
    s.textFont = ui.textFont;
    s.captionFont = ui.captionFont;
    s.addCaption = ui.AddCap->isChecked();
    s.caption = ui.Edit1->text().toStdString();
    s.pageNumber = ui.PageNum->isChecked();
    s.sharpen = ui.Sharpit->isChecked();
    s.upright = ui.Upright->isChecked();
    s.resolution = ui.Resolution->currentData().toInt();
    s.relativeLinks = ui.RelativeLinks->isChecked();
    s.filter = filterIndex(ui.Filters->currentText().toStdString());

    s.copyToClipboard = ui.Copyit->isChecked();
    s.viewInWindow = ui.LocView->isChecked();
    s.writeImageMap = ui.Mapit->isChecked();
    return s;
}

void writeSettings(Unit1Ui& ui, const StripSettings& s) {
    std::vector<QSignalBlocker> quiet;
    for (QObject* control :
         std::initializer_list<QObject*>{ui.SBtn, ui.LBtn, ui.PBtn, ui.ZBtn, ui.S7, ui.S8,
                                         ui.SpinEdit3, ui.singrow, ui.AddCap, ui.Edit1}) {
        quiet.emplace_back(control);
    }
    QRadioButton* page = s.mode == PageMode::Single       ? ui.SBtn
                         : s.mode == PageMode::A4Portrait ? ui.PBtn
                         : s.mode == PageMode::Custom     ? ui.ZBtn
                                                          : ui.LBtn;
    page->setChecked(true);
    ui.S7->setValueQuietly(s.customWidthMm);
    ui.S8->setValueQuietly(s.customHeightMm);
    ui.SpinEdit1->setTextQuietly(QString::fromStdString(s.columnsText));
    ui.SpinEdit2->setTextQuietly(QString::fromStdString(s.cellText));
    ui.SpinEdit3->setTextQuietly(QString::number(kSpacerRule.clamp(s.spacer)));
    ui.singrow->setChecked(s.singleRow);

    ui.BackColor->setColour(s.backColour);
    ui.DoTile->setChecked(s.doTile);
    ui.TileFile->setFileName(s.tileFile);
    QRadioButton* border = s.border == PhotoBorder::Raised   ? ui.RBorder
                           : s.border == PhotoBorder::Sunken ? ui.SBorder
                           : s.border == PhotoBorder::Plain  ? ui.PBorder
                                                             : ui.NBorder;
    border->setChecked(true);
    ui.BordColor->setColour(s.borderColour);
    QRadioButton* label = s.label == PhotoLabel::Serial      ? ui.T1
                          : s.label == PhotoLabel::FileName  ? ui.T2
                          : s.label == PhotoLabel::DateTaken ? ui.T4
                                                             : ui.T3;
    label->setChecked(true);
    ui.textFont = s.textFont;
    ui.captionFont = s.captionFont;
    ui.AddCap->setChecked(s.addCaption);
    ui.Edit1->setText(QString::fromStdString(s.caption));
    ui.PageNum->setChecked(s.pageNumber);
    ui.Sharpit->setChecked(s.sharpen);
    ui.Upright->setChecked(s.upright);
    ui.RelativeLinks->setChecked(s.relativeLinks);
    {
        // A resolution the list does not have (from a settings file) is added to it.
        int index = ui.Resolution->findData(s.resolution);
        if (index < 0) {
            ui.Resolution->addItem(
                QCoreApplication::translate("TForm1", "%1 dpi").arg(s.resolution), s.resolution);
            index = ui.Resolution->count() - 1;
        }
        const QSignalBlocker resolutionQuiet(ui.Resolution);
        ui.Resolution->setCurrentIndex(index);
    }
    if (s.filter >= 0 && s.filter < ui.Filters->count()) {
        ui.Filters->setCurrentIndex(s.filter);
    }

    ui.Copyit->setChecked(s.copyToClipboard);
    ui.LocView->setChecked(s.viewInWindow);
    ui.Mapit->setChecked(s.writeImageMap);
}

}  // namespace quorlen
