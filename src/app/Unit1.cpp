#include "Unit1.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QShowEvent>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "desktop/qtdesktop.h"
#include "myclipboard.h"
#include "picturefiles/imagemap.h"
#include "picturefiles/loader.h"
#include "picturefiles/registry.h"
#include "picturefiles/save2file.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "sourcelist/filelist.h"
#include "sourcelist/namesblock.h"
#include "strip/watermark.h"

#ifndef QUORLEN_PRODUCT_URL
#define QUORLEN_PRODUCT_URL "https://quorlen.example.org/latest"
#endif

namespace quorlen {
namespace {

const char* kSaveFilter =
    "JPEG Image (*.jpg)|*.jpg|JPEG2000 (*.jp2)|*.jp2|PNG Image (*.png)|*.png|"
    "GIF Image (*.gif)|*.gif|Windows Bitmap (*.bmp)|*.bmp";

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

const ControlInfo& info(std::string_view name) {
    return *findControl(name);
}

template <typename W>
W* place(W* widget, int x, int y, int w, int h) {
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Tells the window how a page goes while the composer works.
class WindowObserver final : public ComposeObserver {
public:
    WindowObserver(TForm1& form, DesktopServices& desktop) : m_form(form), m_desktop(desktop) {}
    void setTitle(const std::string& title) override {
        m_form.setWindowTitle(QString::fromStdString(title));
    }
    void setCounterLabel(const std::string& label) override {
        m_form.Label2->setText(QString::fromStdString(label));
    }
    void setProgressRange(int lo, int hi) override { m_form.ProgressBar1->setRange(lo, hi); }
    void setProgressPosition(int position) override { m_form.ProgressBar1->setValue(position); }
    void showMessage(const std::string& message) override { m_desktop.showMessage(message); }
    void processEvents() override { m_desktop.processEvents(); }

private:
    TForm1& m_form;
    DesktopServices& m_desktop;
};

}  // namespace

TForm1::TForm1(DesktopServices& desktop, QWidget* parent)
    : QWidget(parent),
      m_desktop(desktop),
      m_watermarkText(kDefaultWatermark),
      m_textFont(PageLook::defaultTextFont()),
      m_captionFont(PageLook::defaultCaptionFont()) {
    build();
    FormCreate();
    m_viewer = new TForm2(this);
    m_viewer->hide();
}

TForm1::~TForm1() = default;

void TForm1::build() {
    setWindowTitle(QString());
    setMinimumSize(890, 589);
    resize(890, 589);
    QFont windowFont(QStringLiteral("Lucida Sans"));
    windowFont.setPixelSize(12);
    setFont(windowFont);
    setAutoFillBackground(true);
    auto scheme = [this]() -> const SystemColours& { return m_desktop.systemColours(); };

    // Page set-up group.
    auto* setup = place(new QGroupBox(this), 15, 20, 506, 93);
    auto exclusive = [this](std::initializer_list<QRadioButton*> buttons) {
        auto* group = new QButtonGroup(this);
        for (QRadioButton* b : buttons) {
            group->addButton(b);
        }
    };
    auto radio = [&](QWidget* parent, std::string_view name, int x, int y, int w) {
        const ControlInfo& c = info(name);
        auto* button = place(new QRadioButton(text(c.caption), parent), x, y, w, 20);
        setHint(button, c.hint);
        button->setChecked(c.defaultText == "on");
        return button;
    };
    SBtn = radio(setup, "SBtn", 8, 10, 60);
    LBtn = radio(setup, "LBtn", 70, 10, 105);
    PBtn = radio(setup, "PBtn", 178, 10, 95);
    ZBtn = radio(setup, "ZBtn", 276, 10, 45);
    exclusive({SBtn, LBtn, PBtn, ZBtn});
    S7 = place(new IntField(true, true, setup), 322, 10, 40, 20);
    place(new QLabel(QStringLiteral("X"), setup), 366, 12, 10, 16);
    S8 = place(new IntField(true, true, setup), 378, 10, 40, 20);
    S7->setText(text(info("S7").defaultText));
    S8->setText(text(info("S8").defaultText));
    setHint(S7, info("S7").hint);
    setHint(S8, info("S8").hint);
    S6 = place(new IntField(false, false, setup), 450, 10, 48, 20);
    setHint(S6, info("S6").hint);

    auto labelled = [&](std::string_view caption, int x, int y) {
        place(new QLabel(text(caption), setup), x, y, 70, 14);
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
    SpinEdit1 = spin("SpinEdit1", kColumnsRule, 8);
    SpinEdit2 = spin("SpinEdit2", kCellRule, 72);
    SpinEdit3 = spin("SpinEdit3", kSpacerRule, 136);
    singrow = place(new QCheckBox(text(info("singrow").caption), setup), 200, 56, 60, 20);
    setHint(singrow, info("singrow").hint);
    auto result = [&](std::string_view name, int x) {
        labelled(info(name).caption, x, 38);
        auto* field = place(new IntField(false, false, setup), x, 54, 58, 22);
        field->setText(text(info(name).defaultText));
        return field;
    };
    S3 = result("S3", 272);
    S4 = result("S4", 348);
    S5 = result("S5", 424);

    // Caption row.
    AddCap = place(new QCheckBox(text(info("AddCap").caption), this), 16, 122, 100, 20);
    setHint(AddCap, info("AddCap").hint);
    Edit1 = place(new QLineEdit(text(kDefaultCaption), this), 120, 120, 328, 24);
    setHint(Edit1, info("Edit1").hint);
    Button11 = place(new QPushButton(QStringLiteral("Font"), this), 453, 120, 57, 25);
    setHint(Button11, "Caption font");

    // File list with its context menu and drop target.
    FilesList = place(new QListWidget(this), 16, 151, 505, 214);
    FilesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FilesList->setUniformItemSizes(true);
    FilesList->setContextMenuPolicy(Qt::CustomContextMenu);
    setHint(FilesList, "Drop files here. Double click a file name to view image");
    PopupMenu2 = new QMenu(FilesList);
    auto action = [&](const char* caption, const QKeySequence& keys, void (TForm1::*handler)()) {
        QAction* a = PopupMenu2->addAction(QString::fromUtf8(caption));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetShortcut);
        FilesList->addAction(a);
        connect(a, &QAction::triggered, this,
                [this, handler] { runGuarded([&] { (this->*handler)(); }); });
        return a;
    };
    Selectall1 = action("Select all", QKeySequence(Qt::CTRL | Qt::Key_A), &TForm1::Selectall1Click);
    Delete1 = action("Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete), &TForm1::Delete1Click);
    Moveafileup1 =
        action("Move a file up", QKeySequence(Qt::CTRL | Qt::Key_Up), &TForm1::Moveafileup1Click);
    Moveafiledown1 = action("Move a file down", QKeySequence(Qt::CTRL | Qt::Key_Down),
                            &TForm1::Moveafiledown1Click);
    Copyfiles1 = action("Copy selected file names ", QKeySequence(Qt::CTRL | Qt::Key_C),
                        &TForm1::Copyfiles1Click);
    Pastefiles1 =
        action("Paste file names", QKeySequence(Qt::CTRL | Qt::Key_V), &TForm1::Pastefiles1Click);
    connect(FilesList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu2->popup(FilesList->viewport()->mapToGlobal(at));
    });
    connect(FilesList, &QListWidget::itemDoubleClicked, this,
            [this] { runGuarded([this] { FilesListDblClick(); }); });
    FileDrop1 = new TFileDrop(this);
    FileDrop1->setDropControl(FilesList);
    FileDrop1->OnDrop = [this](TFileDrop& drop) { FileDrop1Drop(drop); };

    ProgressBar1 = place(new QProgressBar(this), 16, 372, 505, 14);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);

    // Preview panel.
    Panel2 = place(new QFrame(this), 536, 21, 329, 332);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setLineWidth(6);
    Panel2->setStyleSheet(QStringLiteral("QFrame#preview { background: white; }"));
    Panel2->setObjectName(QStringLiteral("preview"));
    QFont previewFont(QStringLiteral("Arial"));
    previewFont.setPixelSize(12);
    Panel2->setFont(previewFont);
    Image1 = place(new QLabel(Panel2), 8, 8, 313, 316);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->installEventFilter(this);
    Label2 = place(new QLabel(QStringLiteral("File: 0/0"), Panel2), 10, 306, 150, 16);
    Button6 = place(new QPushButton(QStringLiteral("<<"), Panel2), 8, 153, 25, 25);
    Button7 = place(new QPushButton(QStringLiteral(">>"), Panel2), 296, 153, 25, 25);
    Button8 = place(new QPushButton(QStringLiteral("O"), Panel2), 152, 299, 25, 25);
    setHint(Button6, "Rotate image left");
    setHint(Button7, "Rotate image right");
    setHint(Button8, "OVERWRITE ORIGINAL FILE with rotated image");
    setPhotoButtons(false);

    // Command row.
    auto command = [&](const char* caption, std::string_view hint, int x, int y, int w, int h) {
        auto* button = place(new QPushButton(QString::fromUtf8(caption), this), x, y, w, h);
        setHint(button, hint);
        return button;
    };
    Button1 = command("GO", "Create/continue photo strip pages", 538, 366, 62, 24);
    Button3 = command("Restart", "Reset counter to first file", 605, 365, 63, 25);
    Button9 = command("<P", "Reset counter back one page", 672, 365, 27, 25);
    Button10 = command("P>", "Reset counter forward one page", 704, 365, 27, 25);
    Button4 = command("    View", "View image in associated viewer", 735, 365, 63, 25);
    Button5 = command("    Save", "", 803, 365, 63, 25);
    LocView = place(new QCheckBox(this), 741, 369, 14, 17);
    Mapit = place(new QCheckBox(this), 810, 369, 13, 17);
    setHint(LocView, info("LocView").hint);
    setHint(Mapit, info("Mapit").hint);

    // Options panel.
    auto* options = place(new QFrame(this), 16, 397, 850, 124);
    options->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto check = [&](std::string_view name, int x, int y, int w) {
        const ControlInfo& c = info(name);
        auto* box = place(new QCheckBox(text(c.caption), options), x, y, w, 20);
        setHint(box, c.hint);
        return box;
    };
    place(new QLabel(text(info("Filters").caption), options), 8, 6, 120, 16);
    Filters = place(new QComboBox(options), 8, 24, 120, 22);
    Filters->setEditable(true);
    Filters->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view name : kFilterNames) {
        Filters->addItem(text(name));
    }
    Filters->setCurrentIndex(kDefaultFilter);
    setHint(Filters, info("Filters").hint);
    Sharpit = check("Sharpit", 8, 52, 150);
    Copyit = check("Copyit", 8, 74, 150);
    PageNum = check("PageNum", 8, 96, 150);

    auto* labels = place(new QGroupBox(options), 170, 4, 130, 90);
    setHint(labels, kLabelGroupHint);
    T3 = radio(labels, "T3", 8, 6, 110);  // no hints of their own: they show the group's
    T1 = radio(labels, "T1", 8, 28, 110);
    T2 = radio(labels, "T2", 8, 50, 110);
    exclusive({T3, T1, T2});
    Button2 = place(new QPushButton(QStringLiteral("Font"), options), 178, 96, 57, 24);
    setHint(Button2, "Text font");

    place(new QLabel(text(info("BackColor").caption), options), 312, 6, 130, 16);
    BackColor =
        place(new ColourPicker(
                  kDefaultBackColour, [this](Colour c) { return m_desktop.chooseColour(c); },
                  scheme(), options),
              312, 24, 140, 22);
    setHint(BackColor, info("BackColor").hint);
    DoTile = check("DoTile", 312, 52, 170);
    TileFile = place(new FileNameField(
                         [this](const std::string& current) {
                             return m_desktop.chooseOpenFile(current, TileFileBeforeDialog());
                         },
                         options),
                     312, 74, 200, 22);
    setHint(TileFile, info("TileFile").hint);

    auto* borders = place(new QGroupBox(text(kBorderGroupLabel), options), 530, 4, 190, 112);
    NBorder = radio(borders, "NBorder", 8, 18, 170);
    RBorder = radio(borders, "RBorder", 8, 40, 170);
    SBorder = radio(borders, "SBorder", 8, 62, 170);
    PBorder = radio(borders, "PBorder", 8, 84, 100);
    exclusive({NBorder, RBorder, SBorder, PBorder});
    BordColor =
        place(new ColourPicker(
                  kDefaultBorderColour, [this](Colour c) { return m_desktop.chooseColour(c); },
                  scheme(), borders),
              108, 84, 76, 22);
    setHint(BordColor, info("BordColor").hint);
    Latest = place(new QPushButton(QStringLiteral("Latest"), options), 740, 90, 100, 26);
    setHint(Latest, "View web file on latest version");

    StatusBarGr1 = new TStatusBarGr(this);
    setHint(StatusBarGr1, "Font, single image size in pixels and page size in mm");

    // Every layout-relevant control recalculates the page.
    auto recalculate = [this] { runGuarded([this] { SpinEdit1Change(); }); };
    for (QRadioButton* b : {SBtn, LBtn, PBtn, ZBtn}) {
        connect(b, &QRadioButton::toggled, this, [recalculate](bool on) {
            if (on) {
                recalculate();
            }
        });
    }
    for (SpinField* f : {SpinEdit1, SpinEdit2, SpinEdit3}) {
        connect(f, &SpinField::changed, this, recalculate);
    }
    for (IntField* f : {S6, S7, S8}) {
        connect(f, &QLineEdit::textChanged, this, recalculate);
    }
    connect(singrow, &QCheckBox::toggled, this, recalculate);
    connect(AddCap, &QCheckBox::toggled, this, recalculate);
    connect(Edit1, &QLineEdit::textChanged, this, recalculate);

    auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { runGuarded([&] { (this->*handler)(); }); };
    };
    connect(Button1, &QPushButton::clicked, this, guarded(&TForm1::Button1Click));
    connect(Button3, &QPushButton::clicked, this, guarded(&TForm1::Button3Click));
    connect(Button9, &QPushButton::clicked, this, guarded(&TForm1::Button9Click));
    connect(Button10, &QPushButton::clicked, this, guarded(&TForm1::Button10Click));
    connect(Button2, &QPushButton::clicked, this, guarded(&TForm1::Button2Click));
    connect(Button11, &QPushButton::clicked, this, guarded(&TForm1::Button11Click));
    connect(Button4, &QPushButton::clicked, this, guarded(&TForm1::Button4Click));
    connect(Button5, &QPushButton::clicked, this, guarded(&TForm1::Button5Click));
    connect(Button6, &QPushButton::clicked, this, guarded(&TForm1::Button6Click));
    connect(Button7, &QPushButton::clicked, this, guarded(&TForm1::Button7Click));
    connect(Button8, &QPushButton::clicked, this, guarded(&TForm1::Button8Click));
    connect(Latest, &QPushButton::clicked, this, guarded(&TForm1::LatestClick));

    m_lockedWhileComposing = {Button1,   Button3, Button9, Button10, SBtn,      LBtn,
                              PBtn,      ZBtn,    S7,      S8,       SpinEdit1, SpinEdit2,
                              SpinEdit3, singrow, AddCap,  Edit1,    Button11};
    qApp->installEventFilter(this);
}

void TForm1::FormCreate() {
    SpinEdit1Change();
    writeFontPanel(false);
    m_mapAreas.clear();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm1::FormShow() {
    m_watermarkText = applyWatermarkOverride(ReadWatermarkOverride(), m_watermarkText);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    StatusBarGr1->setGeometry(0, height() - 26, width(), 26);
}

void TForm1::runGuarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        m_desktop.showError(error.what());
    }
}

QString TForm1::hintFor(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant hint = widget->property("hint");
        if (hint.isValid() && !hint.toString().isEmpty()) {
            return hint.toString().section('|', -1);
        }
    }
    return {};
}

void TForm1::ShowLongHint(const QString& hint) {
    StatusBarGr1->setPanelText(1, hint);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave ||
        event->type() == QEvent::MouseMove) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) {
            QWidget* under = QApplication::widgetAt(QCursor::pos());
            if (event->type() == QEvent::Enter) {
                under = widget;
            }
            const QString hint =
                under != nullptr && under->window() == this ? hintFor(under) : QString();
            if (hint != m_currentHint) {
                m_currentHint = hint;
                ShowLongHint(hint);
            }
        }
    }
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::SpinEdit1Change() {
    if (m_composing) {
        return;
    }
    LayoutInput in;
    in.mode = SBtn->isChecked()   ? PageMode::Single
              : PBtn->isChecked() ? PageMode::A4Portrait
              : ZBtn->isChecked() ? PageMode::Custom
                                  : PageMode::A4Landscape;
    in.customWidthMm = S7->value();
    in.customHeightMm = S8->value();
    in.columnsText = SpinEdit1->text().toStdString();
    in.cellText = SpinEdit2->text().toStdString();
    in.spacer = SpinEdit3->value();
    in.singleRow = singrow->isChecked();
    in.caption = MeasureText(AddCap->isChecked() ? Edit1->text().toStdString() : std::string(),
                             m_captionFont);
    in.fileCount = S6->value();
    in.screen = m_desktop.screenMetrics();

    const LayoutResult result = quorlen::SpinEdit1Change(in);
    for (const std::string& message : result.messages) {
        m_desktop.showMessage(message);
    }
    // The result already holds what the recalculations set off by these writes would give.
    SpinEdit1->setTextQuietly(QString::fromStdString(result.columnsText));
    SpinEdit2->setTextQuietly(QString::fromStdString(result.cellText));
    S3->setValueQuietly(result.S3);
    S4->setValueQuietly(result.S4);
    S5->setValueQuietly(result.S5);
    StatusBarGr1->setPanelText(2, QString::fromStdString(result.panel2));
    StatusBarGr1->setPanelText(3, QString::fromStdString(result.panel3));
    m_layout = result.derived;
    Button3Click();
}

void TForm1::writeCounterLabel() {
    Label2->setText(QString::fromStdString(counterLabel(m_counter.next(), S6->value())));
}

void TForm1::Button3Click() {
    m_counter.restart();
    ProgressBar1->setValue(0);
    writeCounterLabel();
}

void TForm1::Button9Click() {
    if (m_counter.pageBack(S4->value())) {
        ProgressBar1->setValue(m_counter.next());
        writeCounterLabel();
    }
}

void TForm1::Button10Click() {
    if (m_counter.pageForward(S6->value(), S4->value())) {
        ProgressBar1->setValue(m_counter.next());
        writeCounterLabel();
    }
}

void TForm1::writeFontPanel(bool afterDialog) {
    const QString format =
        afterDialog ? QStringLiteral("    Font: %1, %2pt, %3") : QStringLiteral("    %1, %2pt, %3");
    StatusBarGr1->setPanelText(0,
                               format.arg(QString::fromStdString(m_textFont.face))
                                   .arg(m_textFont.size())
                                   .arg(QString::fromStdString(ColorToString(m_textFont.colour))));
}

void TForm1::Button2Click() {
    if (const auto chosen = m_desktop.chooseFont(m_textFont)) {
        m_textFont = *chosen;
    }
    writeFontPanel(true);
}

void TForm1::Button11Click() {
    if (const auto chosen = m_desktop.chooseFont(m_captionFont)) {
        m_captionFont = *chosen;
    }
    SpinEdit1Change();
}

void TForm1::LatestClick() {
    m_desktop.openDocument(QUORLEN_PRODUCT_URL);
}

std::string TForm1::TileFileBeforeDialog() const {
    return pictureFormats().FormatFilterText(ReaderKind::AnyPicture);
}

PageLook TForm1::look() const {
    PageLook look;
    look.backColour = BackColor->colour();
    look.doTile = DoTile->isChecked();
    look.tileFile = TileFile->fileName();
    look.border = RBorder->isChecked()   ? PhotoBorder::Raised
                  : SBorder->isChecked() ? PhotoBorder::Sunken
                  : PBorder->isChecked() ? PhotoBorder::Plain
                                         : PhotoBorder::None;
    look.borderColour = BordColor->colour();
    look.label = T1->isChecked()   ? PhotoLabel::Serial
                 : T2->isChecked() ? PhotoLabel::FileName
                                   : PhotoLabel::Nothing;
    look.textFont = m_textFont;
    look.captionFont = m_captionFont;
    look.addCaption = AddCap->isChecked();
    look.caption = Edit1->text().toStdString();
    look.pageNumber = PageNum->isChecked();
    look.sharpen = Sharpit->isChecked();
    look.filter = filterIndex(Filters->currentText().toStdString());
    look.scheme = &m_desktop.systemColours();
    return look;
}

std::vector<std::string> TForm1::files() const {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(FilesList->count()));
    for (int i = 0; i < FilesList->count(); ++i) {
        out.push_back(FilesList->item(i)->text().toStdString());
    }
    return out;
}

void TForm1::setComposing(bool composing) {
    m_composing = composing;
    for (QWidget* w : m_lockedWhileComposing) {
        w->setEnabled(!composing);
    }
    for (QAction* a : {Selectall1, Delete1, Moveafileup1, Moveafiledown1, Pastefiles1}) {
        a->setEnabled(!composing);
    }
    FileDrop1->setEnableDrop(!composing);
}

void TForm1::Button1Click() {
    if (m_composing) {
        return;
    }
    WindowObserver observer(*this, m_desktop);
    const std::vector<std::string> list = files();
    std::optional<ComposedPage> page;
    setComposing(true);
    try {
        page =
            ComposePage(m_layout, look(), list, m_counter, m_watermarkText, observer, {.jobs = 2});
    } catch (...) {
        setComposing(false);
        throw;
    }
    setComposing(false);
    if (page) {
        m_mapAreas = std::move(page->mapAreas);
        if (Copyit->isChecked()) {
            m_desktop.copyImage(*page->page);
        }
        setPreview(std::move(page->page));
    }
    m_recordedPath.clear();
    setPhotoButtons(false);
}

void TForm1::setPhotoButtons(bool enabled) {
    for (QPushButton* b : {Button6, Button7, Button8}) {
        b->setEnabled(enabled);
    }
}

void TForm1::setPreview(std::unique_ptr<Raster> picture) {
    m_preview = std::move(picture);
    showPreview();
}

void TForm1::showPreview() {
    if (!m_preview || m_preview->empty()) {
        Image1->clear();
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(toQImage(*m_preview));
    if (pixmap.width() > Image1->width() || pixmap.height() > Image1->height()) {
        pixmap = pixmap.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    Image1->setPixmap(pixmap);
}

void TForm1::FilesListDblClick() {
    const int f = FilesList->currentRow();
    if (f < 0 || f >= FilesList->count()) {
        return;
    }
    const std::string path = FilesList->item(f)->text().toStdString();
    auto picture = LoadPictureAsBitmap(path);  // a failure leaves the preview as it was
    m_recordedPath = path;
    setPreview(std::move(picture));
    Label2->setText(QStringLiteral("File: %1/%2").arg(f + 1).arg(S6->value()));
    setPhotoButtons(true);
}

void TForm1::turnPreview(bool clockwise) {
    if (!m_preview || m_preview->empty()) {
        return;
    }
    const auto copy = GraphicToBitmap(m_preview.get());
    setPreview(clockwise ? RotateClockwise(*copy) : RotateAnticlockwise(*copy));
}

void TForm1::Button6Click() {
    turnPreview(false);
}
void TForm1::Button7Click() {
    turnPreview(true);
}

void TForm1::Button8Click() {
    if (!m_preview || m_preview->empty() || m_recordedPath.empty()) {
        return;
    }
    if (!m_desktop.confirm("This will overwrite an existing file. Continue?", "WARNING")) {
        return;
    }
    SavePictureOrFail(m_recordedPath, *m_preview, m_desktop.screenMetrics());
}

void TForm1::Image1DblClick() {
    setPreview(std::make_unique<Raster>());
}

void TForm1::Button4Click() {
    if (!m_preview) {
        return;
    }
    if (LocView->isChecked()) {
        m_viewer->setPicture(*m_preview);
        m_viewer->exec();
        return;
    }
    // A folder of our own inside the temporary folder, so nobody else can swap the file.
    const std::string folder =
        m_desktop.temporaryFolder() + "/quorlen-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw Error("Cannot create file \"" + folder + "\". " + std::strerror(errno));
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        throw Error("Cannot create file \"" + folder + "\". The folder belongs to someone else.");
    }
    const std::string file = folder + "/quorlen.jpg";
    SavePictureOrFail(file, *m_preview, m_desktop.screenMetrics());
    m_desktop.openDocument(file);
}

void TForm1::Button5Click() {
    if (!m_preview) {
        return;
    }
    const auto choice = m_desktop.chooseSaveFile("Save compiled image", kSaveFilter, m_lastSaveName,
                                                 m_lastSaveType);
    if (!choice) {
        return;
    }
    m_lastSaveName = choice->name;
    m_lastSaveType = choice->type;
    const std::string written =
        SavePictureOrFail(choice->name, *m_preview, m_desktop.screenMetrics());
    if (Mapit->isChecked()) {
        const std::string map =
            writeImageMap(written, m_preview->width(), m_preview->height(), m_mapAreas);
        m_desktop.openDocument(map);
    }
}

void TForm1::writeCount() {
    S6->setValue(FilesList->count());
}

void TForm1::appendToList(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        FilesList->addItem(QString::fromStdString(path));
    }
}

void TForm1::FileDrop1Drop(TFileDrop& drop) {
    // The names taken before an error stay, and the count is written either way.
    FileList accepted;
    struct AtEnd {
        TForm1& form;
        const FileList& accepted;
        ~AtEnd() {
            form.appendToList(accepted.entries());
            form.writeCount();
        }
    } atEnd{*this, accepted};
    for (const QString& path : drop.Files()) {
        accepted.AddPath(path.toStdString());
    }
}

void TForm1::Selectall1Click() {
    FilesList->selectAll();
}

void TForm1::Delete1Click() {
    const QList<QListWidgetItem*> selected = FilesList->selectedItems();
    for (int i = FilesList->count() - 1; i >= 0; --i) {
        if (FilesList->item(i)->isSelected()) {
            delete FilesList->takeItem(i);
        }
    }
    if (!selected.isEmpty()) {
        writeCount();
    }
}

// Exchanges the names of two rows; the focus stays on its row and both rows end unselected.
void TForm1::exchangeRows(int f, int other) {
    QListWidgetItem* at = FilesList->item(f);
    QListWidgetItem* neighbour = FilesList->item(other);
    const QString name = neighbour->text();
    neighbour->setText(at->text());
    at->setText(name);
    neighbour->setSelected(false);
    at->setSelected(false);
    FilesList->setCurrentRow(f, QItemSelectionModel::NoUpdate);
}

void TForm1::Moveafileup1Click() {
    const int f = FilesList->currentRow();
    if (f >= 1) {
        exchangeRows(f, f - 1);
    }
}

void TForm1::Moveafiledown1Click() {
    const int f = FilesList->currentRow();
    if (f >= 0 && f < FilesList->count() - 1) {
        exchangeRows(f, f + 1);
    }
}

}  // namespace quorlen

namespace quorlen {

void TForm1::Copyfiles1Click() {
    std::vector<std::string> names;
    for (int i = 0; i < FilesList->count(); ++i) {
        if (FilesList->item(i)->isSelected()) {
            names.push_back(FilesList->item(i)->text().toStdString());
        }
    }
    tMyClipboard(m_desktop).SetFormatText(joinFileNames(names));
}

void TForm1::Pastefiles1Click() {
    struct CountAtEnd {
        TForm1& form;
        ~CountAtEnd() { form.writeCount(); }
    } countAtEnd{*this};
    tMyClipboard clipboard(m_desktop);
    if (clipboard.HasFormat()) {
        std::string text;
        clipboard.GetFormatText(text);
        // Names from another copy of the program are taken as they are, unchecked.
        appendToList(splitLines(text));
        return;
    }
    PasteDroppedFiles();
}

void TForm1::PasteDroppedFiles() {
    FileList accepted;
    for (const std::string& path : m_desktop.clipboardFiles()) {
        accepted.AddPath(path);
    }
    appendToList(accepted.entries());
}

}  // namespace quorlen
