#pragma once

// Composing the pages of a run side by side and handing each to where the run's pages go (page
// files, maps and an index, one PDF, the printer): the same for the window and the command line.

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "compose/composer.h"
#include "run/progress.h"
#include "run/runobserver.h"
#include "run/runplan.h"

namespace quorlen {

// Where a run's pages go. runPages calls check() and start() first, then take() on the page's
// own thread (several at once), then place() for each page in page order on the run's thread,
// and finish() or abandon() at the end.
class RunSink {
public:
    virtual ~RunSink() = default;
    // Throws the Error that writing would meet first, where it can be known before any page
    // is composed (a folder or device named like a page, a read-only target).
    virtual void check(const RunPlan&) {}
    // Before the first page: what the pages go into from the first on (a PDF's file). Throws
    // Error.
    virtual void start(const RunPlan&) {}
    // What can be done with the page alone, on its thread: write its files, encode it. The
    // sink may keep what it needs of the page (its raster). Returns the files written, the
    // page's own first. Throws Error when the page cannot be taken.
    virtual std::vector<std::string> take(const RunPlan&, int page, ComposedPage& composed) = 0;
    // In page order on the run's thread, once the page was taken (a PDF's next page, the
    // printer's). Not called once the run ends early. Throws Error.
    virtual void place(const RunPlan&, int /*page*/) {}
    // After the last page when every page was placed: the index, the PDF's end. Returns the
    // files written.
    virtual std::vector<std::string> finish(const RunPlan&) { return {}; }
    // The run ends early (stopped, or a page failed): nothing half-written is left (no PDF,
    // no temporary; complete page files stay).
    virtual void abandon() {}
    // The Error's text for a run that ended with `pages` (in rising order) not written.
    virtual std::string notWritten(const std::vector<int>& pages) const;
};

struct RunResult {
    int pagesDone = 0;
    bool stopped = false;                // the stop token was asked before the last page
    std::vector<PhotoFailure> failures;  // leftOut, then every page's, in the run's order
    std::vector<std::string> written;    // every file written, in order (pages, then index/PDF)
    // Photographs that are not whole on a page (unreadable or damaged): the command line's
    // status 3.
    std::int64_t failedPhotos() const;
};

// Composes pages firstPage..lastPage of the plan, as many side by side as the plan's jobs, each
// decoding its photographs ahead on the processors they share, and gives each to `sink`. What a
// page tells (its photographs' failures and warnings, the page done) comes to `observer` in
// page order; a page that is not written tells only why. After the first page that fails no
// page is started; those under way are finished and told. When `stop` is asked no page is
// started, pages under way stop at their next photograph and are not written, the sink
// abandons, and the result says stopped. Throws Error at the end naming the pages not written
// ("Pages not written: 2, 4-6") or the PDF ("\"x.pdf\" was not written").
RunResult runPages(const RunPlan& plan, RunSink& sink, RunObserver& observer,
                   RunProgress* progress = nullptr, std::stop_token stop = {});

// A message that names a file above its text ("FILE\nTEXT", as messageNamingFile makes it) on
// one line, "FILE: TEXT"; any other message as it is.
std::string messageOnOneLine(std::string message, std::string_view fileName);

}  // namespace quorlen
