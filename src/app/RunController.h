#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "PagePanel.h"
#include "RunDialog.h"
#include "RunPanel.h"
#include "compose/composer.h"
#include "desktop/desktop.h"
#include "picturefiles/metadatacache.h"
#include "run/progress.h"
#include "run/run.h"
#include "run/runobserver.h"
#include "strip/layout.h"
#include "strip/runcounter.h"

namespace quorlen {

// The run: the page layout, the counter that walks the list page by page, GO and the counter's
// buttons. It owns the page panel, whose result fields and file count it writes, and the run
// panel's progress bar; what the rest of the window shows of the run it tells by signals.
class RunController final : public QObject {
    Q_OBJECT

public:
    RunController(PagePanel& page, RunPanel& run, DesktopServices& desktop);
    ~RunController() override;

    const DerivedLayout& layout() const { return m_layout; }
    const RunCounter& counter() const { return m_counter; }
    bool composing() const { return m_composing; }

    // The layout calculation for these settings, written back into the window; it ends with
    // the counter at the first file. Nothing while a page is being composed.
    void recalculate(const StripSettings& settings);
    // The list's new length, which recalculates when it changes.
    void showFileCount(int count);
    void restart();
    // A justified run's pages hold what their rows take: stepping goes by their starts.
    void pageBack(const PageLook& look, const std::vector<std::string>& files);
    void pageForward(const PageLook& look, const std::vector<std::string>& files);
    // A sort of the list shows its progress on the bar; its new order starts the run again.
    void showSortProgress(int done, int total);
    // Composes the next page, reading the photographs' metadata through `metadata` (the list's);
    // nothing when composing already, at the end of the list or with an unusable layout.
    std::optional<ComposedPage> composeNext(const PageLook& look,
                                            const std::vector<std::string>& files,
                                            std::string_view watermark, MetadataCache& metadata);
    // The title names the photograph last placed while the list holds it, by its place now;
    // once the list no longer holds it, the title is empty. Nothing while a page is composed.
    void followList(const std::vector<std::string>& files);

    // Whole runs: every page of the run (or those the printer's dialog chose), composed on a
    // thread of their own from a copy of the list and the look, the photographs' metadata read
    // through `metadata` (the list's), and shown in the run dialog. One at a time; GO goes on
    // meanwhile, and the window's own run is left where it is.
    bool wholeRunGoing() const { return m_whole != nullptr; }
    // Prints through the desktop's print dialog.
    void print(const PageLook& look, const std::vector<std::string>& files,
               std::string_view watermark, std::shared_ptr<MetadataCache> metadata);
    // Every page into one PDF file.
    void savePdf(const std::string& file, const PageLook& look,
                 const std::vector<std::string>& files, std::string_view watermark,
                 std::shared_ptr<MetadataCache> metadata);
    // Asks for a picture file's name and writes every page named after it (strip.jpg gives
    // strip-1.jpg, strip-2.jpg, ...), each with its image map and thumbnail, and the run's
    // index.
    void saveAllPages(const PageLook& look, const std::vector<std::string>& files,
                      std::string_view watermark, std::shared_ptr<MetadataCache> metadata);
    // Asks a whole run to stop and waits for its end, which the dialog and the log are told.
    void stopWholeRun();
    // The dialog of the last whole run; none before the first.
    RunDialog* runDialog() const { return m_dialog; }
    // Called on the run's thread once each page is done, with the run's stop token: a test
    // holds a run there.
    using PageHook = std::function<void(int page, std::stop_token stop)>;
    void setPageHook(PageHook hook) { m_pageHook = std::move(hook); }

signals:
    // Composing starts or ends: the window locks or unlocks what would change the run.
    void composingChanged(bool composing);
    // The window's title while a page is composed: the photograph being placed.
    void titleChanged(const QString& title);
    // Where the run stands, "File: n/N".
    void counterChanged(const QString& label);
    // The page's sizes, in pixels and in millimetres.
    void sizesChanged(const QString& pixels, const QString& millimetres);
    // A photograph placed only as far as its damaged data went, named with what was wrong.
    void photoDamaged(const QString& message);
    // Something of a photograph that was left out, such as a damaged XMP sidecar, named.
    void photoWarning(const QString& message);
    // A message the run showed in a box, with its reason when it has one, for the window's log.
    void told(const QString& message);
    // A whole run starts or ends: the window disables or enables the commands that start one.
    void wholeRunChanged(bool going);

private:
    class Observer;
    class Relay;
    struct WholeRun;
    // The run on its thread: runPages with the plan and a sink.
    using RunBody = std::function<RunResult(RunObserver&, RunProgress&, std::stop_token)>;
    struct Ending;

    // A plan of every page of the run, from the window's layout and a copy of the list.
    // Whether the list and the layout give any page to run.
    bool hasWholeRun(const std::vector<std::string>& files) const;
    RunPlan planOf(const PageLook& look, const std::vector<std::string>& files,
                   std::string_view watermark, std::shared_ptr<MetadataCache> metadata);
    // The run's body on its thread; its observer's calls and its end come back to this thread.
    void startWholeRun(std::unique_ptr<WholeRun> run, RunBody body);
    void wholeRunEnded(const Ending& ending);
    static QString resultText(const WholeRun& run, int done, bool stopped);
    void runNote(const QString& line);
    void runFailure(const PhotoFailure& failure);
    RunDialog& dialog();

    void showCounter();
    void setTitle(std::int64_t place, const std::string& path);
    void setComposing(bool composing);

    PagePanel& m_page;
    RunPanel& m_runPanel;
    DesktopServices& m_desktop;
    DerivedLayout m_layout;
    // The list's photographs' sizes, for layouts that arrange pages by them: read once, and
    // again only for a photograph that changed.
    MetadataCache m_headers;
    RunArrangement arrangementOf(const PageLook& look, const std::vector<std::string>& files);
    RunCounter m_counter;
    bool m_composing = false;
    // What the title names: the photograph's place in the list, from 1, and its path.
    std::int64_t m_titlePlace = 0;
    std::string m_titlePath;
    std::string m_lastPagesName;  // what Save all pages last wrote
    PageHook m_pageHook;
    QPointer<RunDialog> m_dialog;
    // Last, so that a run that goes is stopped and waited for before the rest is gone.
    std::unique_ptr<WholeRun> m_whole;
};

}  // namespace quorlen
