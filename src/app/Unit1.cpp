#include "Unit1.h"

#include <QApplication>
#include <QEvent>
#include <QShowEvent>

#include "strip/watermark.h"

namespace quorlen {

TForm1::TForm1(DesktopServices& desktop, QWidget* parent)
    : QWidget(parent),
      m_desktop(desktop),
      m_viewer(new TForm2(this)),
      m_list(desktop, this),
      m_run(ui, *this, desktop, this),
      m_preview(ui, *m_viewer, desktop, this),
      m_settings(ui, m_preview, desktop),
      m_commands([this](const std::function<void()>& command) { runGuarded(command); }),
      m_watermarkText(kDefaultWatermark) {
    m_viewer->hide();
    buildUi(ui, this, desktop);
    setWindowIcon(applicationIcon());
    m_viewer->setWindowIcon(windowIcon());
    m_list.attach(ui.FilesList);
    buildCommands();
    connectControls();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildCommands() {
    const auto photograph = [this] { return !recordedPath().empty(); };
    const auto forward = [this](void (TForm1::*handler)()) {
        return [this, handler] { (this->*handler)(); };
    };
    for (CommandRow row : std::initializer_list<CommandRow>{
             {ui.Button1, forward(&TForm1::Button1Click), true},
             {ui.Button3, forward(&TForm1::Button3Click), true},
             {ui.Button9, forward(&TForm1::Button9Click), true},
             {ui.Button10, forward(&TForm1::Button10Click), true},
             {ui.Button11, forward(&TForm1::Button11Click), true},
             {ui.Button2, forward(&TForm1::Button2Click)},
             {ui.Button4, forward(&TForm1::Button4Click)},
             {ui.Button5, forward(&TForm1::Button5Click)},
             {ui.Button6, forward(&TForm1::Button6Click), false, photograph},
             {ui.Button7, forward(&TForm1::Button7Click), false, photograph},
             {ui.Button8, forward(&TForm1::Button8Click), false, photograph},
             {ui.Latest, forward(&TForm1::LatestClick)},
             {ui.Copyit, forward(&TForm1::CopyitClick)},
             {ui.Print1, [this] { m_run.print(look(), files(), m_watermarkText); }, true},
             {ui.FilesList, forward(&TForm1::FilesListDblClick)},
             {ui.Selectall1, forward(&TForm1::Selectall1Click), true},
             {ui.Delete1, forward(&TForm1::Delete1Click), true},
             {ui.Moveafileup1, forward(&TForm1::Moveafileup1Click), true},
             {ui.Moveafiledown1, forward(&TForm1::Moveafiledown1Click), true},
             {ui.Copyfiles1, forward(&TForm1::Copyfiles1Click)},
             {ui.Pastefiles1, forward(&TForm1::Pastefiles1Click), true},
             {ui.SortByName1, [this] { m_list.sortBy(SortOrder::Name); }, true},
             {ui.SortByDate1, [this] { m_list.sortBy(SortOrder::DateTaken); }, true},
             {ui.SortByFileDate1, [this] { m_list.sortBy(SortOrder::FileDate); }, true},
             {ui.Reverse1, [this] { m_list.reverse(); }, true},
             {ui.SaveSettings1, [this] { m_settings.save(); }},
             {ui.LoadSettings1, forward(&TForm1::loadSettings), true},
             {ui.ResetSettings1, forward(&TForm1::resetSettings), true},
         }) {
        m_commands.add(std::move(row));
    }
    m_commands.lockWhileComposing(ui.layoutControls());
    m_commands.wire(this);
    m_preview.saveRun = [this](const std::string& f) {
        m_run.savePdf(f, look(), files(), m_watermarkText);
    };
    m_run.onComposing = [this](bool composing) {
        m_commands.update(composing);
        ui.FileDrop1->setEnableDrop(!composing);
    };
}

// Layout-relevant controls recalculate the page; drops, pastes and deletions write the count,
// which recalculates when it changes.
void TForm1::connectControls() {
    onLayoutChange(ui, this, [this] { runGuarded([this] { SpinEdit1Change(); }); });
    connect(&m_list, &FileListController::countWritten, this,
            [this](int count) { ui.S6->setValue(count); });
    connect(&m_list, &FileListController::sortProgress, this, [this](int done, int total) {
        runGuarded([&] { m_run.showSortProgress(done, total); });
    });
    connect(&m_preview, &PreviewController::changed, this, [this] { m_commands.refresh(); });
    ui.FileDrop1->OnDrop = [this](TFileDrop& drop) { FileDrop1Drop(drop); };
    ui.Image1->installEventFilter(this);
    qApp->installEventFilter(this);
}

void TForm1::FormCreate() {
    restoreSettings();
    SpinEdit1Change();
    writeFontPanel(false);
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
    placeForSize(ui, size());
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
    ui.StatusBarGr1->setPanelText(1, hint);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave || type == QEvent::MouseMove) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) {
            // Disabled controls get no Enter of their own: ask what is under the pointer.
            QWidget* under =
                type == QEvent::Enter ? widget : QApplication::widgetAt(QCursor::pos());
            const QString hint =
                under != nullptr && under->window() == this ? hintFor(under) : QString();
            if (hint != m_currentHint) {
                m_currentHint = hint;
                ShowLongHint(hint);
            }
        }
    }
    if (watched == ui.Image1 && type == QEvent::Resize) {
        m_preview.refresh();  // the picture fits the panel as it now is
    }
    if (watched == ui.Image1 && type == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::writeFontPanel(bool afterDialog) {
    const QString format = afterDialog ? tr("    Font: %1, %2pt, %3") : tr("    %1, %2pt, %3");
    const RasterFont& font = ui.textFont;
    ui.StatusBarGr1->setPanelText(0, format.arg(QString::fromStdString(font.face))
                                         .arg(font.size())
                                         .arg(QString::fromStdString(ColorToString(font.colour))));
}

void TForm1::SpinEdit1Change() {
    m_run.recalculate(readSettings(ui));
}

PageLook TForm1::look() const {
    return PageLook{readSettings(ui), &m_desktop.systemColours()};
}

void TForm1::Button1Click() {
    const PageLook page = look();
    m_preview.showPage(m_run.composeNext(page, files(), m_watermarkText), page.copyToClipboard);
}

void TForm1::Button3Click() {
    m_run.restart();
}
void TForm1::Button9Click() {
    m_run.pageBack();
}
void TForm1::Button10Click() {
    m_run.pageForward();
}

void TForm1::Button2Click() {
    if (const auto chosen = m_desktop.chooseFont(ui.textFont)) {
        ui.textFont = *chosen;
    }
    writeFontPanel(true);
}

void TForm1::Button11Click() {
    if (const auto chosen = m_desktop.chooseFont(ui.captionFont)) {
        ui.captionFont = *chosen;
    }
    SpinEdit1Change();
}

void TForm1::Button4Click() {
    m_preview.view(ui.LocView->isChecked());
}
void TForm1::Button5Click() {
    m_preview.save(ui.Mapit->isChecked());
}
void TForm1::Button6Click() {
    m_preview.turn(false);
}
void TForm1::Button7Click() {
    m_preview.turn(true);
}
void TForm1::Button8Click() {
    m_preview.writeBack();
}
void TForm1::CopyitClick() {
    if (ui.Copyit->isChecked()) {
        m_preview.copy();
    }
}
void TForm1::Image1DblClick() {
    m_preview.clear();
}

void TForm1::FilesListDblClick() {
    const int f = m_list.currentRow();
    if (f >= 0 && f < m_list.count()) {
        m_preview.showPhotograph(files()[static_cast<std::size_t>(f)], f, ui.S6->value(),
                                 ui.Upright->isChecked());
    }
}

void TForm1::FileDrop1Drop(TFileDrop& drop) {
    m_list.drop(drop.Files());
}
void TForm1::openPaths(const QStringList& paths) {
    m_list.drop(paths);
}
void TForm1::Selectall1Click() {
    m_list.selectAll();
}
void TForm1::Delete1Click() {
    m_list.deleteSelected();
}
void TForm1::Moveafileup1Click() {
    m_list.moveUp();
}
void TForm1::Moveafiledown1Click() {
    m_list.moveDown();
}
void TForm1::Copyfiles1Click() {
    m_list.copySelected();
}
void TForm1::Pastefiles1Click() {
    m_list.paste();
}

void TForm1::LatestClick() {
    m_desktop.openDocument(QUORLEN_PRODUCT_URL);
}

void TForm1::restoreSettings() {
    if (m_settings.restore()) {
        writeFontPanel(false);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    runGuarded([this] { m_settings.store(); });
    QWidget::closeEvent(event);
}

void TForm1::showSettings(const StripSettings& settings) {
    writeSettings(ui, settings);
    writeFontPanel(false);
    SpinEdit1Change();
}

void TForm1::loadSettings() {
    m_settings.load([this](const StripSettings& settings) { showSettings(settings); });
}

void TForm1::resetSettings() {
    showSettings(StripSettings{});
}

}  // namespace quorlen
