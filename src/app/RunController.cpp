#include "RunController.h"

#include <algorithm>
#include <cstdio>

#include "raster/processors.h"
#include "run/run.h"
#include "run/sinks.h"

namespace quorlen {

// Tells the window how a page goes while the composer works.
class RunController::Observer final : public ComposeObserver {
public:
    explicit Observer(RunController& owner) : m_owner(owner) {}
    // "[n] path", as the composer names the photograph it places.
    void setTitle(const std::string& title) override {
        const std::size_t end = title.find("] ");
        long long place = 0;
        if (title.starts_with('[') && end != std::string::npos &&
            std::sscanf(title.c_str(), "[%lld]", &place) == 1) {
            m_owner.setTitle(place, title.substr(end + 2));
        } else {
            emit m_owner.titleChanged(QString::fromStdString(title));
        }
    }
    void setCounterLabel(const std::string& label) override {
        emit m_owner.counterChanged(QString::fromStdString(label));
    }
    // An empty range would make the bar a busy indicator.
    void setProgressRange(int lo, int hi) override {
        m_owner.m_runPanel.ProgressBar1->setRange(lo, std::max(hi, lo + 1));
    }
    void setProgressPosition(int position) override {
        m_owner.m_runPanel.ProgressBar1->setValue(position);
    }
    void showMessage(const std::string& message) override {
        emit m_owner.told(QString::fromStdString(message));
        m_owner.m_desktop.showMessage(message);
    }
    // The designed message, with the reader's reason under it.
    void showFailure(const std::string& message, const std::string& reason) override {
        emit m_owner.told(
            QString::fromStdString(reason.empty() ? message : message + ": " + reason));
        m_owner.m_desktop.showDetailedMessage(message, reason);
    }
    void noteDamage(const std::string& message) override {
        emit m_owner.photoDamaged(QString::fromStdString(message));
    }
    void noteWarning(const std::string& message) override {
        emit m_owner.photoWarning(QString::fromStdString(message));
    }
    void processEvents() override { m_owner.m_desktop.processEvents(); }

private:
    RunController& m_owner;
};

RunController::RunController(PagePanel& page, RunPanel& run, DesktopServices& desktop)
    : m_page(page), m_runPanel(run), m_desktop(desktop) {}

void RunController::recalculate(const StripSettings& settings) {
    if (m_composing) {
        return;
    }
    const LayoutResult result =
        SpinEdit1Change(settings.layoutInput(m_page.S6->value(), m_desktop.screenMetrics()));
    for (const std::string& message : result.messages) {
        emit told(QString::fromStdString(message));
        m_desktop.showMessage(message);
    }
    // The result already holds what the recalculations set off by these writes would give.
    m_page.SpinEdit1->setTextQuietly(QString::fromStdString(result.columnsText));
    m_page.SpinEdit2->setTextQuietly(QString::fromStdString(result.cellText));
    m_page.S3->setValueQuietly(result.S3);
    m_page.S4->setValueQuietly(result.S4);
    m_page.S5->setValueQuietly(result.S5);
    emit sizesChanged(QString::fromStdString(result.panel2), QString::fromStdString(result.panel3));
    m_layout = result.derived;
    restart();
}

void RunController::setTitle(std::int64_t place, const std::string& path) {
    m_titlePlace = place;
    m_titlePath = path;
    emit titleChanged(path.empty()
                          ? QString()
                          : QStringLiteral("[%1] %2").arg(place).arg(QString::fromStdString(path)));
}

void RunController::followList(const std::vector<std::string>& files) {
    if (m_composing || m_titlePath.empty()) {
        return;
    }
    const auto at = static_cast<std::size_t>(m_titlePlace - 1);
    if (m_titlePlace >= 1 && at < files.size() && files[at] == m_titlePath) {
        return;
    }
    const auto found = std::find(files.begin(), files.end(), m_titlePath);
    if (found == files.end()) {
        setTitle(0, {});
    } else {
        setTitle(found - files.begin() + 1, m_titlePath);
    }
}

void RunController::showFileCount(int count) {
    m_page.S6->setValue(count);
}

// The counter label and the bar, which spans the list as it is now.
void RunController::showCounter() {
    emit counterChanged(QString::fromStdString(counterLabel(m_counter.next(), m_page.S6->value())));
    m_runPanel.ProgressBar1->setRange(0, std::max(1, m_page.S6->value()));
    m_runPanel.ProgressBar1->setValue(m_counter.next());
}

void RunController::restart() {
    m_counter.restart();
    showCounter();
}

void RunController::pageBack() {
    if (m_counter.pageBack(m_page.S4->value())) {
        showCounter();
    }
}

void RunController::pageForward() {
    if (m_counter.pageForward(m_page.S6->value(), m_page.S4->value())) {
        showCounter();
    }
}

void RunController::showSortProgress(int done, int total) {
    if (done < total) {
        m_runPanel.ProgressBar1->setRange(0, total);
        m_runPanel.ProgressBar1->setValue(done);
    } else {
        restart();
    }
}

void RunController::setComposing(bool composing) {
    m_composing = composing;
    emit composingChanged(composing);
}

void RunController::print(const PageLook& look, const std::vector<std::string>& files,
                          std::string_view watermark) {
    const int pages = runPageCount(m_layout, files.size());
    if (!m_layout.usable || pages == 0) {
        return;
    }
    const std::vector<std::string> list = files;  // commands may change the list meanwhile
    const bool landscape = m_layout.PageWidthPx > m_layout.PageHeightPx;
    // Sheets of a paper go on that paper, as in their PDF; with a margin, which keeps them
    // printable, at its size, else fitted to what the printer can reach on it.
    DesktopServices::PrintPaper paper;
    if (const PaperPoints points = paperPoints(look); points.width > 0 && points.height > 0) {
        paper = {points.width * 25.4 / 72, points.height * 25.4 / 72,
                 m_layout.MarginX > 0 || m_layout.MarginY > 0};
    }
    m_desktop.printPages(runTitle(look, list), pages, landscape, paper,
                         [&](int page) -> std::unique_ptr<Raster> {
                             // A photograph that fails leaves its cell empty, as on a page.
                             ComposeObserver quiet;
                             auto composed = ComposeRunPage(m_layout, look, list, page, watermark,
                                                            quiet, {.jobs = availableProcessors()});
                             return composed ? std::move(composed->page) : nullptr;
                         });
}

void RunController::savePdf(const std::string& file, const PageLook& look,
                            const std::vector<std::string>& files, std::string_view watermark) {
    if (!m_layout.usable || files.empty()) {
        return;
    }
    RunPlan plan;
    plan.layout = m_layout;
    plan.look = look;
    plan.files = files;
    plan.watermark = watermark;
    plan.title = runTitle(look, files);
    plan.lastPage = plan.pageCount();
    plan.jobs = availableProcessors();
    const auto sink = pdfSink(file);
    RunObserver quiet;  // a photograph that fails leaves its cell empty, as on a page
    runPages(plan, *sink, quiet);
}

std::optional<ComposedPage> RunController::composeNext(const PageLook& look,
                                                       const std::vector<std::string>& files,
                                                       std::string_view watermark) {
    if (m_composing) {
        return std::nullopt;
    }
    Observer observer(*this);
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
