/*
 * Turns what the user does in the main window into calls on the objects in Private: file list,
 * run, preview, settings and status bar. Construction connects the controls, restores the kept
 * settings and works out a first layout; the first show then applies the watermark override. On
 * GO, the page's look, the files and the watermark text go to the run, and the page it composes
 * goes to the preview, on which viewing, saving, turning and copying then work. The controls hold
 * the current settings, so handlers read them at the moment they are needed.
 */
#include "Unit1.h"

#include <QCoreApplication>
#include <QShowEvent>

#include "Unit1_p.h"
#include "strip/watermark.h"

namespace quorlen {

TForm1::TForm1(DesktopServices& desktop, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Private>(*this, desktop)) {
    d->viewer->hide();
    setWindowIcon(applicationIcon());
    d->viewer->setWindowIcon(windowIcon());
    d->list.attach(d->ui.list);
    d->buildCommands();
    d->connectControls();
    // Last, because it reads and writes the controls, which have to be built, attached and
    // connected by then.
    FormCreate();
}

// Defined here, where Private is a complete type; the unique_ptr could not delete it from the
// header.
TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    if (d->settings.restore()) {
        d->showFont(false);
    }
    // Putting restored values into the controls does not recalculate, so the layout is worked out
    // here, for restored and default settings alike.
    SpinEdit1Change();
    d->showFont(false);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the window appears again. The flag lets FormShow run once,
    // and is set first so that a show within it would not repeat it.
    if (!d->shown) {
        d->shown = true;
        FormShow();
    }
}

void TForm1::FormShow() {
    // Until the window is first shown, a page is composed with the text as it was before the
    // override.
    d->watermarkText = applyWatermarkOverride(ReadWatermarkOverride(), d->watermarkText);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // By the time of a resize event the widget already has its new size, so size() is the one to
    // lay out for.
    placeForSize(d->ui, size());
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A whole run is asked to stop, and waited for, before the window goes.
    d->run.stopWholeRun();
    // Stores now: a change made less than the settling time before closing may still be waiting
    // for its timer.
    d->runGuarded([this] { d->settings.flush(); });
    QWidget::closeEvent(event);
}

void TForm1::keepSettingsUntilTheEnd() {
    d->settings.keepUntilTheEnd(this);
}

void TForm1::ShowLongHint(const QString& hint) {
    d->status.showHint(hint);
}

void TForm1::SpinEdit1Change() {
    // Takes every setting from the controls, not just the one that changed, so any handler that
    // alters one can call it.
    d->run.recalculate(readSettings(d->ui));
}

void TForm1::Button1Click() {
    // Read once, so that the composing, the clipboard switch and the settings kept with the page
    // agree.
    const PageLook page = d->look();
    auto composed = d->run.composeNext(page, files(), d->watermarkText, *d->list.metadata());
    // Noted before composed is moved into the preview, after which it should no longer be asked.
    const bool made = composed.has_value();
    d->preview.showPage(std::move(composed), page.copyToClipboard);
    if (made) {
        // When no page was made, the preview still gets the empty result, but the settings of the
        // page before stay.
        d->preview.setPageSettings(page);
    }
}

void TForm1::Button3Click() {
    d->run.restart();
}
void TForm1::Button9Click() {
    // The step is worked out from the look and the list as they are at this click, not as they
    // were at the last GO.
    d->run.pageBack(d->look(), d->list.files());
}
void TForm1::Button10Click() {
    d->run.pageForward(d->look(), d->list.files());
}

void TForm1::Button2Click() {
    // A reference to the font in the options panel, so the assignment below changes the setting
    // itself. Cancelling the dialog leaves it as it was.
    RasterFont& font = d->ui.options.textFont;
    if (const auto chosen = d->desktop.chooseFont(font)) {
        font = *chosen;
    }
    showTextColour(d->ui.options);
    d->showFont(true);
}

void TForm1::Button11Click() {
    RasterFont& font = d->ui.page.captionFont;
    if (const auto chosen = d->desktop.chooseFont(font)) {
        font = *chosen;
    }
    // The caption font is part of what the layout is worked out from, so it is recalculated here;
    // after a cancelled dialog this repeats the same sums.
    SpinEdit1Change();
}

void TForm1::Button4Click() {
    d->preview.view(d->ui.run.LocView->isChecked());
}
void TForm1::Button5Click() {
    d->preview.save(d->ui.run.Mapit->isChecked(), d->look().mapLinks);
}
void TForm1::Button6Click() {
    d->preview.turn(false);
}
void TForm1::Button7Click() {
    d->preview.turn(true);
}
void TForm1::Button8Click() {
    d->preview.writeBack();
}
void TForm1::CopyitClick() {
    // Switching it off copies nothing and leaves the clipboard as it is.
    if (d->ui.options.Copyit->isChecked()) {
        d->preview.copy();
    }
}
void TForm1::Image1DblClick() {
    d->preview.clear();
}

void TForm1::FilesListDblClick() {
    const int f = d->list.currentRow();
    // The row is negative when none is current; cast to size_t, -1 would become a huge index into
    // the files.
    if (f >= 0 && f < d->list.count()) {
        d->preview.showPhotograph(files()[static_cast<std::size_t>(f)], f, d->ui.page.S6->value(),
                                  d->ui.options.Upright->isChecked());
    }
}

void TForm1::FileDrop1Drop(TFileDrop& drop) {
    d->list.drop(drop.Files());
}
// Takes the same way as a drop, so files named at start and files dropped obey the same rules.
void TForm1::openPaths(const QStringList& paths) {
    d->list.drop(paths);
}
void TForm1::Selectall1Click() {
    d->list.selectAll();
}
void TForm1::Delete1Click() {
    d->list.deleteSelected();
}
void TForm1::Moveafileup1Click() {
    d->list.moveUp();
}
void TForm1::Moveafiledown1Click() {
    d->list.moveDown();
}
void TForm1::Copyfiles1Click() {
    d->list.copySelected();
}
void TForm1::Pastefiles1Click() {
    d->list.paste();
}

void TForm1::KeepRated1Click() {
    // The place in the list is the rating: entry 3, "3 stars", gives minRating 3 and the text
    // "rated at least 3 stars". An entry added or moved would shift the ratings.
    const std::vector<std::string> stars{
        QCoreApplication::translate("TForm1", "No stars: all but the rejected").toStdString(),
        QCoreApplication::translate("TForm1", "1 star").toStdString(),
        QCoreApplication::translate("TForm1", "2 stars").toStdString(),
        QCoreApplication::translate("TForm1", "3 stars").toStdString(),
        QCoreApplication::translate("TForm1", "4 stars").toStdString(),
        QCoreApplication::translate("TForm1", "5 stars").toStdString()};
    const auto chosen = d->askKeep(
        QCoreApplication::translate("TForm1", "Keep in the list the photographs rated at least:"),
        stars, 3);
    if (chosen) {
        d->keepPicks(
            PickFilter{.minRating = static_cast<int>(*chosen), .colourLabels = {}, .keywords = {}},
            *chosen == 0 ? QCoreApplication::translate("TForm1", "not rejected")
                         : QCoreApplication::translate("TForm1", "rated at least %1")
                               .arg(QString::fromStdString(stars[*chosen])));
    }
}

void TForm1::KeepLabelled1Click() {
    // The place in the list is cast to ColourLabel, so the order here must be that of the
    // enumeration.
    const std::vector<std::string> labels{
        QCoreApplication::translate("TForm1", "Red").toStdString(),
        QCoreApplication::translate("TForm1", "Yellow").toStdString(),
        QCoreApplication::translate("TForm1", "Green").toStdString(),
        QCoreApplication::translate("TForm1", "Blue").toStdString(),
        QCoreApplication::translate("TForm1", "Purple").toStdString()};
    const auto chosen = d->askKeep(
        QCoreApplication::translate("TForm1", "Keep in the list the photographs labelled:"), labels,
        0);
    if (chosen) {
        // The rating is left unset rather than 0, since 0 is itself a limit. Choosing "Blue" gives
        // the text "labelled blue".
        d->keepPicks(PickFilter{.minRating = std::nullopt,
                                .colourLabels = {static_cast<ColourLabel>(*chosen)},
                                .keywords = {}},
                     QCoreApplication::translate("TForm1", "labelled %1")
                         .arg(QString::fromStdString(labels[*chosen]).toLower()));
    }
}

void TForm1::LatestClick() {
    d->openLatest();
}

void TForm1::loadSettings() {
    // Both functions are called before load returns, so capturing this is enough. Settings from a
    // file reach the window through showSettings, as the defaults do in resetSettings.
    d->settings.load([this](const StripSettings& settings) { d->showSettings(settings); },
                     [this](const QString& message) { d->tell(message); });
}

void TForm1::loadSettingsFile(const std::string& file) {
    d->settings.loadFile(
        file, [this](const StripSettings& settings) { d->showSettings(settings); },
        [this](const QString& message) { d->tell(message); });
}

void TForm1::resetSettings() {
    const std::string question =
        QCoreApplication::translate("TForm1", "Reset every setting to its default?").toStdString();
    const std::string title =
        QCoreApplication::translate("TForm1", "Reset to defaults").toStdString();
    if (d->desktop.confirm(question, title)) {
        // A StripSettings made with no arguments holds the defaults, so a new setting is reset as
        // well, provided it has its default there.
        d->showSettings(StripSettings{});
    }
}

Unit1Ui& TForm1::ui() {
    return d->ui;
}
const DerivedLayout& TForm1::layout() const {
    return d->run.layout();
}
const RunCounter& TForm1::counter() const {
    return d->run.counter();
}
// A copy, which does not follow later changes in the preview.
std::vector<std::string> TForm1::MapAreas() const {
    return d->preview.mapAreas();
}
const std::string& TForm1::WatermarkText() const {
    return d->watermarkText;
}
// Points at what the preview holds, so ask again after a GO, a turn or a clear instead of keeping
// it.
const Raster* TForm1::preview() const {
    return d->preview.picture();
}
const std::string& TForm1::recordedPath() const {
    return d->preview.recordedPath();
}
// Refers to the list's own files: a caller that needs them as they are now, while the list may
// change, has to copy them.
const std::vector<std::string>& TForm1::files() const {
    return d->list.files();
}
FileListController& TForm1::fileList() {
    return d->list;
}
RunController& TForm1::runController() {
    return d->run;
}
TForm2* TForm1::viewer() const {
    return d->viewer;
}
const CommandTable& TForm1::commands() const {
    return d->commands;
}
const MessageLog& TForm1::messages() const {
    return d->log;
}
MessagesDialog* TForm1::messagesDialog() const {
    return d->messages;
}

}  // namespace quorlen
