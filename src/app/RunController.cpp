#include "RunController.h"

#include <algorithm>

#include "compose/pdfpages.h"
#include "raster/processors.h"

namespace quorlen {
namespace {

// Tells the window how a page goes while the composer works.
class WindowObserver final : public ComposeObserver {
public:
    WindowObserver(Unit1Ui& ui, QWidget& window, DesktopServices& desktop)
        : m_ui(ui), m_window(window), m_desktop(desktop) {}
    void setTitle(const std::string& title) override {
        m_window.setWindowTitle(QString::fromStdString(title));
    }
    void setCounterLabel(const std::string& label) override {
        m_ui.Label2->setText(QString::fromStdString(label));
    }
    // An empty range would make the bar a busy indicator.
    void setProgressRange(int lo, int hi) override {
        m_ui.ProgressBar1->setRange(lo, std::max(hi, lo + 1));
    }
    void setProgressPosition(int position) override { m_ui.ProgressBar1->setValue(position); }
    void showMessage(const std::string& message) override { m_desktop.showMessage(message); }
    void processEvents() override { m_desktop.processEvents(); }

private:
    Unit1Ui& m_ui;
    QWidget& m_window;
    DesktopServices& m_desktop;
};

}  // namespace

RunController::RunController(Unit1Ui& ui, QWidget& window, DesktopServices& desktop,
                             QObject* parent)
    : QObject(parent), m_ui(ui), m_window(window), m_desktop(desktop) {}

void RunController::recalculate(const StripSettings& settings) {
    if (m_composing) {
        return;
    }
    const LayoutResult result =
        SpinEdit1Change(settings.layoutInput(m_ui.S6->value(), m_desktop.screenMetrics()));
    for (const std::string& message : result.messages) {
        m_desktop.showMessage(message);
    }
    // The result already holds what the recalculations set off by these writes would give.
    m_ui.SpinEdit1->setTextQuietly(QString::fromStdString(result.columnsText));
    m_ui.SpinEdit2->setTextQuietly(QString::fromStdString(result.cellText));
    m_ui.S3->setValueQuietly(result.S3);
    m_ui.S4->setValueQuietly(result.S4);
    m_ui.S5->setValueQuietly(result.S5);
    m_ui.StatusBarGr1->setPanelText(2, QString::fromStdString(result.panel2));
    m_ui.StatusBarGr1->setPanelText(3, QString::fromStdString(result.panel3));
    m_layout = result.derived;
    restart();
}

// The counter label and the bar, which spans the list as it is now.
void RunController::showCounter() {
    m_ui.Label2->setText(QString::fromStdString(counterLabel(m_counter.next(), m_ui.S6->value())));
    m_ui.ProgressBar1->setRange(0, std::max(1, m_ui.S6->value()));
    m_ui.ProgressBar1->setValue(m_counter.next());
}

void RunController::restart() {
    m_counter.restart();
    showCounter();
}

void RunController::pageBack() {
    if (m_counter.pageBack(m_ui.S4->value())) {
        showCounter();
    }
}

void RunController::pageForward() {
    if (m_counter.pageForward(m_ui.S6->value(), m_ui.S4->value())) {
        showCounter();
    }
}

void RunController::showSortProgress(int done, int total) {
    if (done < total) {
        m_ui.ProgressBar1->setRange(0, total);
        m_ui.ProgressBar1->setValue(done);
    } else {
        restart();
    }
}

void RunController::setComposing(bool composing) {
    m_composing = composing;
    if (onComposing) {
        onComposing(composing);
    }
}

void RunController::print(const PageLook& look, const std::vector<std::string>& files,
                          std::string_view watermark) {
    const int pages = runPageCount(m_layout, files.size());
    if (!m_layout.usable || pages == 0) {
        return;
    }
    const std::vector<std::string> list = files;  // commands may change the list meanwhile
    const std::string title = runTitle(look, list);
    const bool landscape = m_layout.PageWidthPx > m_layout.PageHeightPx;
    m_desktop.printPages(title, pages, landscape, [&](int page) -> std::unique_ptr<Raster> {
        ComposeObserver quiet;  // a photograph that fails leaves its cell empty, as on a page
        auto composed = ComposeRunPage(m_layout, look, list, page, watermark, quiet,
                                       {.jobs = availableProcessors()});
        return composed ? std::move(composed->page) : nullptr;
    });
}

void RunController::savePdf(const std::string& file, const PageLook& look,
                            const std::vector<std::string>& files, std::string_view watermark) {
    if (m_layout.usable && !files.empty()) {
        writeRunPdf(file, runTitle(look, files), m_layout, look, files, watermark);
    }
}

std::optional<ComposedPage> RunController::composeNext(const PageLook& look,
                                                       const std::vector<std::string>& files,
                                                       std::string_view watermark) {
    if (m_composing) {
        return std::nullopt;
    }
    WindowObserver observer(m_ui, m_window, m_desktop);
    setComposing(true);
    struct Unlock {
        RunController& run;
        ~Unlock() { run.setComposing(false); }
    } unlock{*this};
    // The composer works on its own copy: commands that run meanwhile may change the list.
    const std::vector<std::string> list = files;
    return ComposePage(m_layout, look, list, m_counter, watermark, observer,
                       {.jobs = availableProcessors()});
}

}  // namespace quorlen
