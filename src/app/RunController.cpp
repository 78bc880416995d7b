#include "RunController.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "RunDialog.h"
#include "picturefiles/registry.h"
#include "raster/error.h"
#include "raster/processors.h"
#include "run/plan.h"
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

RunArrangement RunController::arrangementOf(const PageLook& look,
                                            const std::vector<std::string>& files) {
    m_headers.keepOnly(files);
    return runArrangement(m_layout, look, files, &m_headers);
}

void RunController::pageBack(const PageLook& look, const std::vector<std::string>& files) {
    if (look.arrangement == PageArrangement::Justified) {
        if (m_counter.pageBack(arrangementOf(look, files).starts)) {
            showCounter();
        }
        return;
    }
    const std::int32_t perPage = look.arrangement == PageArrangement::Aspect
                                     ? arrangementOf(look, files).perPage
                                     : m_page.S4->value();
    if (m_counter.pageBack(perPage)) {
        showCounter();
    }
}

void RunController::pageForward(const PageLook& look, const std::vector<std::string>& files) {
    if (look.arrangement == PageArrangement::Justified) {
        if (m_counter.pageForward(m_page.S6->value(), arrangementOf(look, files).starts)) {
            showCounter();
        }
        return;
    }
    const std::int32_t perPage = look.arrangement == PageArrangement::Aspect
                                     ? arrangementOf(look, files).perPage
                                     : m_page.S4->value();
    if (m_counter.pageForward(m_page.S6->value(), perPage)) {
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

// ---- Whole runs ---------------------------------------------------------------------------

namespace {

QString shown(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

struct RunController::WholeRun {
    enum class Kind { Pages, Pdf, Printout } kind = Kind::Pages;
    int pages = 0;       // the pages asked for
    std::string target;  // the PDF, or the index of the pages
    std::shared_ptr<RunProgress> progress = std::make_shared<RunProgress>();
    std::vector<std::string> written;  // as the pages were done
    // Last, so that it is stopped and waited for before the rest is gone.
    std::jthread thread;
};

RunController::~RunController() {
    if (m_whole) {
        m_whole->thread.request_stop();
        m_whole->thread.join();
    }
}

// How a whole run ended, handed from its thread to the window's.
struct RunController::Ending {
    RunResult end;
    std::optional<std::string> error;
};

// The run's observer on the run's thread: each call is handed to the window's thread in order,
// where the dialog and the log are told.
class RunController::Relay final : public RunObserver {
public:
    Relay(RunController& owner, PageHook hook, std::stop_token stop)
        : m_owner(owner), m_hook(std::move(hook)), m_stop(std::move(stop)) {}

    void note(const std::string& text) override {
        post([owner = &m_owner, line = shown(text)] { owner->runNote(line); });
    }
    void failure(const PhotoFailure& failure) override {
        post([owner = &m_owner, failure] { owner->runFailure(failure); });
    }
    void warning(const std::string& text) override {
        post([owner = &m_owner, line = shown(text)] { emit owner->told(line); });
    }
    void pageDone(int page, const std::vector<std::string>& written) override {
        post([owner = &m_owner, written] {
            if (owner->m_whole) {
                owner->m_whole->written.insert(owner->m_whole->written.end(), written.begin(),
                                               written.end());
            }
        });
        if (m_hook) {
            m_hook(page, m_stop);
        }
    }
    void pageFailed(int page, const std::string& message) override {
        post([owner = &m_owner, line = QCoreApplication::translate("TForm1", "Page %1: %2")
                                           .arg(page)
                                           .arg(shown(message))] { owner->runNote(line); });
    }

private:
    // The calls posted outlive this relay: they hold the controller, never the relay.
    template <typename Call>
    void post(Call call) {
        QMetaObject::invokeMethod(&m_owner, std::move(call), Qt::QueuedConnection);
    }

    RunController& m_owner;
    PageHook m_hook;
    std::stop_token m_stop;
};

RunDialog& RunController::dialog() {
    if (!m_dialog) {
        m_dialog = new RunDialog(m_desktop, m_runPanel.Button1->window());
        connect(m_dialog, &RunDialog::cancelAsked, this, [this] {
            if (m_whole) {
                m_whole->thread.request_stop();
            }
        });
    }
    return *m_dialog;
}

void RunController::runNote(const QString& line) {
    dialog().addNote(line);
    emit told(line);
}

void RunController::runFailure(const PhotoFailure& failure) {
    dialog().addFailure(failure);
    emit told(shown(failure.path) + ": " + problemText(failure.problem) +
              (failure.reason.empty() ? QString() : ": " + shown(failure.reason)));
}

void RunController::startWholeRun(std::unique_ptr<WholeRun> run, RunBody body) {
    m_whole = std::move(run);
    const QString title = m_whole->kind == WholeRun::Kind::Pages
                              ? QCoreApplication::translate("TForm1", "Saving every page")
                          : m_whole->kind == WholeRun::Kind::Pdf
                              ? QCoreApplication::translate("TForm1", "Saving the PDF")
                              : QCoreApplication::translate("TForm1", "Printing");
    dialog().start(title, m_whole->progress);
    emit wholeRunChanged(true);
    m_whole->thread = std::jthread([this, body = std::move(body), progress = m_whole->progress,
                                    hook = m_pageHook](std::stop_token stop) mutable {
        Ending ending;
        {
            Relay relay(*this, hook, stop);
            try {
                ending.end = body(relay, *progress, stop);
            } catch (const std::exception& error) {
                ending.error = error.what();
            }
            // What the body holds (a printer job) ends on this thread, before the end is told.
            body = nullptr;
        }
        QMetaObject::invokeMethod(
            this, [this, ending] { wholeRunEnded(ending); }, Qt::QueuedConnection);
    });
}

void RunController::stopWholeRun() {
    if (!m_whole) {
        return;
    }
    m_whole->thread.request_stop();
    m_whole->thread.join();
    // What the run told on its way out, and its end, are waiting for this thread.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// What a whole run that ended without an error made, in one line.
QString RunController::resultText(const WholeRun& run, int done, bool stopped) {
    const QString target = shown(run.target);
    switch (run.kind) {
        case WholeRun::Kind::Pages:
            if (stopped) {
                return QCoreApplication::translate(
                           "TForm1", "Cancelled: %1 of %2 pages saved, without the index.")
                    .arg(done)
                    .arg(run.pages);
            }
            if (done == 1) {
                return QCoreApplication::translate(
                           "TForm1",
                           "Saved 1 page with its image map and thumbnail, and the "
                           "index %1.")
                    .arg(target);
            }
            return QCoreApplication::translate(
                       "TForm1",
                       "Saved %1 pages with their image maps and thumbnails, and the "
                       "index %2.")
                .arg(done)
                .arg(target);
        case WholeRun::Kind::Pdf:
            if (stopped) {
                return QCoreApplication::translate("TForm1",
                                                   "Cancelled: the PDF %1 was not written.")
                    .arg(target);
            }
            if (done == 1) {
                return QCoreApplication::translate("TForm1", "Saved 1 page in the PDF %1.")
                    .arg(target);
            }
            return QCoreApplication::translate("TForm1", "Saved %1 pages in the PDF %2.")
                .arg(done)
                .arg(target);
        case WholeRun::Kind::Printout:
            if (stopped) {
                return QCoreApplication::translate("TForm1", "Cancelled: %1 of %2 pages printed.")
                    .arg(done)
                    .arg(run.pages);
            }
            return done == 1 ? QCoreApplication::translate("TForm1", "Printed 1 page.")
                             : QCoreApplication::translate("TForm1", "Printed %1 pages.").arg(done);
    }
    return {};
}

void RunController::wholeRunEnded(const Ending& ending) {
    if (!m_whole) {
        return;
    }
    if (m_whole->thread.joinable()) {
        m_whole->thread.join();
    }
    const std::unique_ptr<WholeRun> run = std::move(m_whole);
    const bool stopped = ending.end.stopped;
    const QString result =
        ending.error ? shown(*ending.error) : resultText(*run, ending.end.pagesDone, stopped);
    const bool index = run->kind == WholeRun::Kind::Pages && !ending.error && !stopped;
    // A run that threw names no files: those its pages told are what it wrote.
    dialog().finish(result, ending.error ? run->written : ending.end.written,
                    index ? run->target : std::string());
    emit told(result);
    emit wholeRunChanged(false);
}

namespace {

// The printer sink's pages into the desktop's print job, which aborts when the run drops it
// unfinished.
class JobPages final : public PrintedPages {
public:
    explicit JobPages(std::shared_ptr<DesktopServices::PrintJob> job) : m_job(std::move(job)) {}
    void printPage(const Raster& page) override {
        m_job->printPage(page);
        ++m_printed;
    }
    void finish() override { m_job->finish(); }
    int printed() const { return m_printed; }

private:
    std::shared_ptr<DesktopServices::PrintJob> m_job;
    int m_printed = 0;
};

}  // namespace

RunPlan RunController::planOf(const PageLook& look, const std::vector<std::string>& files,
                              std::string_view watermark, std::shared_ptr<MetadataCache> metadata) {
    RunRequest request;
    request.paths = files;  // a copy: commands may change the list while the run goes
    request.listed = true;
    request.settings = look;
    request.screen = m_desktop.screenMetrics();
    request.watermark = std::string(watermark);
    request.jobs = processorBudget();
    request.metadata = std::move(metadata);
    request.layout = m_layout;
    RunObserver quiet;  // the list is taken as it stands, with the layout already told
    return planRun(request, quiet);
}

bool RunController::hasWholeRun(const std::vector<std::string>& files) const {
    return m_layout.usable && runPageCount(m_layout, files.size()) > 0;
}

void RunController::print(const PageLook& look, const std::vector<std::string>& files,
                          std::string_view watermark, std::shared_ptr<MetadataCache> metadata) {
    if (wholeRunGoing() || !hasWholeRun(files)) {
        return;
    }
    RunPlan plan = planOf(look, files, watermark, std::move(metadata));
    const bool landscape = m_layout.PageWidthPx > m_layout.PageHeightPx;
    // Sheets of a paper go on that paper, as in their PDF; with a margin, which keeps them
    // printable, at its size, else fitted to what the printer can reach on it.
    DesktopServices::PrintPaper paper;
    if (const PaperPoints points = paperPoints(look); points.width > 0 && points.height > 0) {
        paper = {points.width * 25.4 / 72, points.height * 25.4 / 72,
                 m_layout.MarginX > 0 || m_layout.MarginY > 0};
    }
    std::shared_ptr<DesktopServices::PrintJob> job =
        m_desktop.startPrinting(plan.title, plan.lastPage, landscape, paper);
    if (!job) {
        return;
    }
    plan.firstPage = job->firstPage();
    plan.lastPage = job->lastPage();
    auto run = std::make_unique<WholeRun>();
    run->kind = WholeRun::Kind::Printout;
    run->pages = plan.lastPage - plan.firstPage + 1;
    // The job is dropped with the body, on the run's thread, before the end is told.
    startWholeRun(std::move(run),
                  [plan, job](RunObserver& observer, RunProgress& progress, std::stop_token stop) {
                      JobPages printer(job);
                      const auto sink = printerSink(printer);
                      RunResult result = runPages(plan, *sink, observer, &progress, stop);
                      // Pages composed beside the last one printed when the run was stopped
                      // never reach the printer: the printout's pages are those it took.
                      result.pagesDone = printer.printed();
                      return result;
                  });
}

void RunController::savePdf(const std::string& file, const PageLook& look,
                            const std::vector<std::string>& files, std::string_view watermark,
                            std::shared_ptr<MetadataCache> metadata) {
    if (wholeRunGoing()) {
        throw Error(
            QCoreApplication::translate(
                "TForm1", "A run of every page is under way: wait for its end, or cancel it.")
                .toStdString());
    }
    if (!hasWholeRun(files)) {
        return;
    }
    const RunPlan plan = planOf(look, files, watermark, std::move(metadata));
    auto run = std::make_unique<WholeRun>();
    run->kind = WholeRun::Kind::Pdf;
    run->pages = plan.lastPage;
    run->target = file;
    startWholeRun(std::move(run),
                  [plan, file](RunObserver& observer, RunProgress& progress, std::stop_token stop) {
                      const auto sink = pdfSink(file);
                      return runPages(plan, *sink, observer, &progress, stop);
                  });
}

void RunController::saveAllPages(const PageLook& look, const std::vector<std::string>& files,
                                 std::string_view watermark,
                                 std::shared_ptr<MetadataCache> metadata) {
    if (wholeRunGoing() || !hasWholeRun(files)) {
        return;
    }
    const RunPlan plan = planOf(look, files, watermark, metadata);
    // The picture types alone: a PDF is one file, which Save writes.
    const std::string filter = saveFilterText();
    const std::vector<std::string> types = filterSuffixes(filter);
    const std::string lastType = asciiLower(fileExtension(m_lastPagesName));
    const auto last = std::find(types.begin(), types.end(),
                                lastType.starts_with('.') ? lastType.substr(1) : lastType);
    const auto choice = m_desktop.chooseSaveFile(
        QCoreApplication::translate("TForm1", "Save all pages").toStdString(), filter,
        m_lastPagesName, last == types.end() ? 0 : static_cast<int>(last - types.begin()));
    if (!choice) {
        return;
    }
    // The dialog gives a name typed without an extension its chosen type's.
    const std::string name = choice->name;
    m_lastPagesName = name;
    RunOutput checked = checkRunOutput(name, plan.layout);
    if (checked.pdf) {
        // A PDF typed as the name is every page in one file, as Save writes it.
        savePdf(name, look, files, watermark, std::move(metadata));
        return;
    }
    // The index's name is known before the run: a foreign index.html is said to be left alone
    // in the dialog, and an index that has no name left is refused at once.
    struct Notes final : RunObserver {
        std::vector<std::string> lines;
        void note(const std::string& line) override { lines.push_back(line); }
    } notes;
    std::shared_ptr<RunSink> sink = runOutputSink(name, checked, true, notes);
    auto run = std::make_unique<WholeRun>();
    run->kind = WholeRun::Kind::Pages;
    run->pages = plan.lastPage;
    run->target = checked.index;
    startWholeRun(std::move(run),
                  [plan, sink](RunObserver& observer, RunProgress& progress, std::stop_token stop) {
                      return runPages(plan, *sink, observer, &progress, stop);
                  });
    for (const std::string& line : notes.lines) {
        runNote(shown(line));
    }
    // Links by file name open only photographs beside the maps: said before the maps are read.
    if (look.mapLinks == LinkStyle::FileName) {
        const std::filesystem::path folder =
            std::filesystem::absolute(name).lexically_normal().parent_path();
        const bool elsewhere = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
            return std::filesystem::absolute(f).lexically_normal().parent_path() != folder;
        });
        if (elsewhere) {
            runNote(QCoreApplication::translate(
                        "TForm1",
                        "The image maps link to the photographs by their file names, and the "
                        "photographs are not all in %1: \"Relative path\" in Map links gives "
                        "links that open them.")
                        .arg(shown(folder.string())));
        }
    }
}

std::optional<ComposedPage> RunController::composeNext(const PageLook& look,
                                                       const std::vector<std::string>& files,
                                                       std::string_view watermark,
                                                       MetadataCache& metadata) {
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
    const RunArrangement arranged = arrangementOf(look, list);
    return ComposePage(
        m_layout, look, list, m_counter, watermark, observer,
        {.jobs = processorBudget(), .metadata = &metadata, .arrangement = &arranged});
}

}  // namespace quorlen
