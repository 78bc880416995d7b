#include "desktop/qtdesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "raster/error.h"

namespace quorlen {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

QImage toQImage(const Raster& picture) {
    if (picture.empty()) {
        return {};
    }
    return QImage(picture.bits(), picture.width(), picture.height(),
                  static_cast<qsizetype>(picture.stride()), QImage::Format_BGR888)
        .copy();
}

void QtDesktop::showMessage(const std::string& text) {
    QMessageBox::information(m_parent, QApplication::applicationName(), q(text));
}

void QtDesktop::showDetailedMessage(const std::string& text, const std::string& detail) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), q(text),
                    QMessageBox::Ok, m_parent);
    box.setInformativeText(q(detail));
    // A reason names paths and commands: the user may copy them.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void QtDesktop::showError(const std::string& text) {
    QMessageBox::critical(m_parent, QApplication::applicationName(), q(text));
}

bool QtDesktop::confirm(const std::string& text, const std::string& caption) {
    return QMessageBox::warning(m_parent, q(caption), q(text),
                                QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

namespace {

// Accepts the dialog that owns it on Enter from the widgets it watches.
class EnterAccepts final : public QObject {
public:
    explicit EnterAccepts(QDialog* dialog) : QObject(dialog), m_dialog(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_dialog->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* m_dialog;
};

// A family's style of the weight and slant asked for, of normal width; for the regular one
// a style named so ("Regular", "Book", "Roman") first. Empty when the family has none.
QString styleFor(const QString& family, bool bold, bool italic) {
    static const QStringList kRegularNames{"Regular", "Normal", "Book", "Roman", "Plain"};
    static const QStringList kWidths{"Condensed", "Expanded", "Narrow", "Wide", "Compressed"};
    QString best;
    for (const QString& style : QFontDatabase::styles(family)) {
        if (!bold && !italic && kRegularNames.contains(style, Qt::CaseInsensitive)) {
            return style;
        }
        const QFont font = QFontDatabase::font(family, style, 12);
        if ((font.style() != QFont::StyleNormal) != italic ||
            (font.weight() >= QFont::Bold) != bold || (!bold && font.weight() != QFont::Normal)) {
            continue;
        }
        const bool narrowOrWide =
            std::any_of(kWidths.begin(), kWidths.end(),
                        [&](const QString& w) { return style.contains(w, Qt::CaseInsensitive); });
        if (best.isEmpty() && !narrowOrWide) {
            best = style;
        }
    }
    return best;
}

}  // namespace

std::optional<RasterFont> QtDesktop::chooseFont(const RasterFont& initial) {
    // Qt's font dialog, with a colour choice beside it as the text needs one.
    QDialog dialog(m_parent);
    dialog.setWindowTitle(QApplication::translate("TForm1", "Font"));
    auto* layout = new QVBoxLayout(&dialog);
    const QFont start = toQFont(initial);
    auto* fonts = new QFontDialog(start, &dialog);
    fonts->setOptions(QFontDialog::NoButtons);
    fonts->setWindowFlags(Qt::Widget);
    layout->addWidget(fonts);
    // Qt looks the style up by a name ("Normal", "Bold") that many faces do not use, and then
    // shows the face's first style, italic or condensed as it may be: start from the style
    // that matches the font's weight and slant.
    if (const QString family = fonts->currentFont().family(),
        style = styleFor(family, initial.bold, initial.italic);
        !style.isEmpty()) {
        QFont matching = QFontDatabase::font(family, style, initial.size());
        matching.setUnderline(initial.underline);
        matching.setStrikeOut(initial.strikeOut);
        fonts->setCurrentFont(matching);
    }
    // Enter and Escape in the font part answer the whole dialog; without buttons of its own
    // the font part would swallow Enter (in the size field, say).
    QObject::connect(fonts, &QDialog::accepted, &dialog, &QDialog::accept);
    QObject::connect(fonts, &QDialog::rejected, &dialog, &QDialog::reject);
    auto* enter = new EnterAccepts(&dialog);
    fonts->installEventFilter(enter);
    // A face chosen starts from its regular style, not from the first its style list shows
    // (Qt takes the first when the face has no style of the previous one's name). Only the
    // style list's row is moved, after the dialog has settled, so typing a face goes on.
    QObject::connect(
        fonts, &QFontDialog::currentFontChanged, &dialog,
        [fonts, family = fonts->currentFont().family()]() mutable {
            // The face the dialog shows now: signals queued while a name was typed may be
            // for faces passed on the way.
            const QString now = fonts->currentFont().family();
            const QString regular = styleFor(now, false, false);
            if (now == family || regular.isEmpty()) {
                family = now;
                return;
            }
            family = now;
            const QStringList styles = QFontDatabase::styles(now);
            for (QListView* list : fonts->findChildren<QListView*>()) {
                // The style list is the one that holds exactly the face's styles.
                const QAbstractItemModel* model = list->model();
                if (model == nullptr || model->rowCount() != styles.size()) {
                    continue;
                }
                int row = -1;
                bool styleList = true;
                for (int r = 0; r < model->rowCount() && styleList; ++r) {
                    const QString text = model->index(r, 0).data().toString();
                    styleList = styles.contains(text);
                    row = text == regular ? r : row;
                }
                if (styleList && row >= 0 && list->currentIndex().row() != row) {
                    list->setCurrentIndex(model->index(row, 0));
                }
            }
        },
        Qt::QueuedConnection);
    // The text is drawn on a page, whose system colours are the classic ones.
    const Rgb first = resolveColour(initial.colour);
    QColor colour(first.r, first.g, first.b);
    auto* colourButton = new QPushButton(QApplication::translate("TForm1", "Colour..."), &dialog);
    const auto showColour = [colourButton, &colour] {
        QPixmap swatch(16, 16);
        swatch.fill(colour);
        colourButton->setIcon(QIcon(swatch));
    };
    showColour();
    QObject::connect(colourButton, &QPushButton::clicked, &dialog, [&] {
        const QColor picked = QColorDialog::getColor(colour, &dialog);
        if (picked.isValid()) {
            colour = picked;
            showColour();
        }
    });
    // The colour chosen for each text by what lies under it, black or white: for the caption
    // font, which has no switch of its own in the window, as for the text font.
    auto* byBackground =
        new QCheckBox(QApplication::translate("TForm1", "Text colour by background"), &dialog);
    byBackground->setToolTip(QApplication::translate(
        "TForm1", "Black or white for each text, whichever reads better on what lies under it"));
    byBackground->setChecked(initial.colour == kColourByBackground);
    colourButton->setDisabled(byBackground->isChecked());
    QObject::connect(byBackground, &QCheckBox::toggled, colourButton, &QWidget::setDisabled);
    layout->addWidget(byBackground);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->addButton(colourButton, QDialogButtonBox::ResetRole);
    // Enter accepts the dialog, also after the colour was chosen (the colour button keeps the
    // focus then).
    colourButton->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The face the dialog shows for one it does not list (a substitute, or a generic family).
    const std::string shown = fonts->currentFont().family().toStdString();
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QFont chosen = fonts->currentFont();
    RasterFont font = initial;
    font.face = chosenFace(initial.face, shown, chosen.family().toStdString());
    if (chosen.pointSize() > 0) {
        font.setSize(chosen.pointSize());
    } else if (chosen.pixelSize() > 0) {
        font.height = -chosen.pixelSize();
    }
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    font.strikeOut = chosen.strikeOut();
    if (byBackground->isChecked()) {
        font.colour = kColourByBackground;
    } else if (QColor(first.r, first.g, first.b) != colour ||
               initial.colour == kColourByBackground) {
        font.colour = Colour::fromRgb(static_cast<std::uint8_t>(colour.red()),
                                      static_cast<std::uint8_t>(colour.green()),
                                      static_cast<std::uint8_t>(colour.blue()));
    }
    return font;
}

std::optional<Colour> QtDesktop::chooseColour(Colour initial) {
    const Rgb start = resolveColour(initial);  // as a page draws it
    const QColor chosen = QColorDialog::getColor(QColor(start.r, start.g, start.b), m_parent);
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return Colour::fromRgb(static_cast<std::uint8_t>(chosen.red()),
                           static_cast<std::uint8_t>(chosen.green()),
                           static_cast<std::uint8_t>(chosen.blue()));
}

std::optional<int> QtDesktop::chooseItem(const std::string& title, const std::string& label,
                                         const std::vector<std::string>& items, int initial) {
    QStringList shown;
    for (const std::string& item : items) {
        shown << q(item);
    }
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(m_parent, q(title), q(label), shown, initial, false, &ok);
    if (!ok) {
        return std::nullopt;
    }
    const auto at = shown.indexOf(chosen);
    return at < 0 ? std::nullopt : std::optional<int>(static_cast<int>(at));
}

std::optional<std::string> QtDesktop::chooseOpenFile(const std::string& title,
                                                     const std::string& initial,
                                                     const std::string& filter) {
    QStringList filters;
    for (const std::string& f : dialogFilters(filter)) {
        filters << q(f);
    }
    const QString chosen =
        QFileDialog::getOpenFileName(m_parent, q(title), q(initial), filters.join(";;"));
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.toStdString();
}

std::vector<std::string> QtDesktop::chooseOpenFiles(const std::string& title,
                                                    const std::string& folder,
                                                    const std::string& filter) {
    QStringList filters;
    for (const std::string& f : dialogFilters(filter)) {
        filters << q(f);
    }
    std::vector<std::string> chosen;
    for (const QString& file :
         QFileDialog::getOpenFileNames(m_parent, q(title), q(folder), filters.join(";;"))) {
        chosen.push_back(file.toStdString());
    }
    return chosen;
}

std::optional<std::string> QtDesktop::chooseFolder(const std::string& title,
                                                   const std::string& initial) {
    const QString chosen = QFileDialog::getExistingDirectory(m_parent, q(title), q(initial));
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.toStdString();
}

std::optional<DesktopServices::SaveChoice> QtDesktop::chooseSaveFile(const std::string& title,
                                                                     const std::string& filter,
                                                                     const std::string& initialName,
                                                                     int initialType) {
    QStringList filters;
    for (const std::string& f : dialogFilters(filter)) {
        filters << q(f);
    }
    QFileDialog dialog(m_parent, q(title), q(initialName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A name typed without an extension takes the chosen type's.
    const auto followType = [&dialog](const QString& chosen) {
        dialog.setDefaultSuffix(q(filterSuffix(chosen.toStdString())));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followType);
    if (initialType >= 0 && initialType < filters.size()) {
        dialog.selectNameFilter(filters[initialType]);
    }
    followType(dialog.selectedNameFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return SaveChoice{dialog.selectedFiles().first().toStdString(),
                      static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))};
}

void preparePrinter(QPrinter& printer, bool landscape, DesktopServices::PrintPaper paper) {
    if (paper.widthMm > 0 && paper.heightMm > 0) {
        // The upright paper, turned by the orientation, so that the dialog shows its name. Over
        // the whole sheet the pages' own margin keeps them printable.
        printer.setPageSize(QPageSize(QSizeF(std::min(paper.widthMm, paper.heightMm),
                                             std::max(paper.widthMm, paper.heightMm)),
                                      QPageSize::Millimeter));
        printer.setFullPage(paper.wholeSheet);
    }
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

PrinterJob::PrinterJob(std::unique_ptr<QPrinter> printer, int firstPage, int lastPage)
    : PrintJob(firstPage, lastPage), m_printer(std::move(printer)) {}

PrinterJob::~PrinterJob() {
    if (m_painter && m_painter->isActive() && !m_finished) {
        // Qt's CUPS and PDF engines cannot abort: what was drawn is still sent when the painter
        // ends, and the dialog says how many pages that was.
        m_printer->abort();
    }
}

namespace {

// The printer as the dialog named it, or the file it prints into.
std::string printerName(const QPrinter& printer) {
    return (printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName())
        .toStdString();
}

}  // namespace

void PrinterJob::printPage(const Raster& page) {
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_printer.get())) {
            throw Error("The printer \"" + printerName(*m_printer) +
                        "\" did not take the printout.");
        }
    } else if (!m_printer->newPage()) {
        throw Error("The printer \"" + printerName(*m_printer) + "\" did not take another page.");
    }
    if (page.empty()) {
        return;
    }
    const QImage image = toQImage(page);
    const QRect area = m_painter->viewport();
    const QSize fitted = image.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - fitted.width()) / 2,
                       area.y() + (area.height() - fitted.height()) / 2, fitted.width(),
                       fitted.height());
    m_painter->drawImage(target, image);
}

void PrinterJob::finish() {
    m_finished = true;
    if (m_painter && m_painter->isActive()) {
        m_painter->end();
    }
}

std::unique_ptr<DesktopServices::PrintJob> QtDesktop::startPrinting(const std::string& title,
                                                                    int pageCount, bool landscape,
                                                                    PrintPaper paper) {
    if (pageCount < 1) {
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(q(title));
    preparePrinter(*printer, landscape, paper);
    QPrintDialog dialog(printer.get(), m_parent);
    dialog.setMinMax(1, pageCount);
    if (dialog.exec() != QDialog::Accepted) {
        return nullptr;
    }
    const bool range = printer->printRange() == QPrinter::PageRange;
    const int first = range ? std::clamp(printer->fromPage(), 1, pageCount) : 1;
    const int last = range ? std::clamp(printer->toPage(), first, pageCount) : pageCount;
    return std::make_unique<PrinterJob>(std::move(printer), first, last);
}

namespace {

// xdg-open hands an address such as "man:quorlen" to the program that claims its scheme and
// returns before anything opens, so where nothing claims it Qt still reports success. Web and
// file addresses always have a taker (a browser, the file's program), so only the others are
// asked about; where the desktop cannot tell, the address is tried all the same.
bool someProgramTakes(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("file") || scheme == QLatin1String("mailto")) {
        return true;
    }
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + scheme});
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit ||
        query.exitCode() != 0) {
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

bool QtDesktop::openDocument(const std::string& pathOrAddress) {
    const QString target = q(pathOrAddress);
    // An address has a scheme ("https://...", "man:quorlen"); anything else is a file.
    const QUrl address(target);
    const QUrl url = !target.startsWith('/') && address.scheme().size() > 1
                         ? address
                         : QUrl::fromLocalFile(target);
    return someProgramTakes(url) && QDesktopServices::openUrl(url);
}

ScreenMetrics QtDesktop::screenMetrics() {
    const QScreen* screen = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    const QSize pixels = screen->size() * screen->devicePixelRatio();
    const QSizeF mm = screen->physicalSize();
    return {pixels.width(), pixels.height(), mm.width(), mm.height()};
}

std::string QtDesktop::temporaryFolder() {
    return QDir::tempPath().toStdString();
}

void QtDesktop::processEvents() {
    QApplication::processEvents();
}

void QtDesktop::copyImage(const Raster& picture) {
    QApplication::clipboard()->setImage(toQImage(picture));
}

void QtDesktop::setClipboardFlavours(
    const std::vector<std::pair<std::string, std::string>>& flavours) {
    auto* data = new QMimeData;  // the clipboard takes it over
    for (const auto& [format, bytes] : flavours) {
        const QByteArray content(bytes.data(), static_cast<qsizetype>(bytes.size()));
        if (format == "text/plain") {
            data->setText(QString::fromLocal8Bit(content));
        } else {
            data->setData(q(format), content);
        }
    }
    QApplication::clipboard()->setMimeData(data);
}

std::optional<std::string> QtDesktop::clipboardFlavour(const std::string& format) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasFormat(q(format))) {
        return std::nullopt;
    }
    const QByteArray bytes = data->data(q(format));
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string> QtDesktop::clipboardText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text().toStdString();
}

std::vector<std::string> QtDesktop::clipboardFiles() {
    std::vector<std::string> files;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr) {
        return files;
    }
    QList<QUrl> urls = data->urls();
    // GNOME's file manager puts "copy" or "cut" and then the addresses, one a line.
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    if (urls.isEmpty() && data->hasFormat(gnome)) {
        const QStringList lines = QString::fromUtf8(data->data(gnome)).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (!lines[i].trimmed().isEmpty()) {
                urls << QUrl(lines[i].trimmed());
            }
        }
    }
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            files.push_back(url.toLocalFile().toStdString());
        }
    }
    return files;
}

namespace {

// In the XDG configuration folder, ~/.config/Quorlen/Quorlen.conf, whatever names the
// application was given. Settings that an older version kept under Qt's "Unknown Organization"
// are carried over the first time.
std::unique_ptr<QSettings> settingsStore() {
    const QString window = QStringLiteral("window");
    auto store = std::make_unique<QSettings>(QStringLiteral("Quorlen"), QStringLiteral("Quorlen"));
    if (!store->childGroups().contains(window)) {
        QSettings old(QStringLiteral("Unknown Organization"), QStringLiteral("Quorlen"));
        old.beginGroup(window);
        const QStringList keys = old.childKeys();
        if (!keys.isEmpty()) {
            store->beginGroup(window);
            for (const QString& key : keys) {
                store->setValue(key, old.value(key));
            }
            store->endGroup();
            store->sync();
        }
    }
    return store;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> QtDesktop::storedSettings() {
    const auto owned = settingsStore();
    QSettings& store = *owned;
    store.beginGroup(QStringLiteral("window"));
    std::vector<std::pair<std::string, std::string>> values;
    for (const QString& key : store.childKeys()) {
        values.emplace_back(key.toStdString(), store.value(key).toString().toStdString());
    }
    return values;
}

void QtDesktop::storeSettings(const std::vector<std::pair<std::string, std::string>>& values) {
    const auto owned = settingsStore();
    QSettings& store = *owned;
    store.remove(QStringLiteral("window"));
    store.beginGroup(QStringLiteral("window"));
    for (const auto& [key, value] : values) {
        store.setValue(QString::fromStdString(key), QString::fromStdString(value));
    }
}

}  // namespace quorlen
