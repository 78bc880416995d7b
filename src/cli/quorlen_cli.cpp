// quorlen-cli: the command-line companion for scripts and batch use.
//   quorlen-cli convert IN OUT        reads IN (any readable format) and writes OUT in the
//                                     format of its extension, replacing OUT if it exists
//                                     (status 3 for a damaged photograph, as compose gives)
//   quorlen-cli formats               lists the readable formats, newest first
//   quorlen-cli compose [options] PATH...
//                                     composes every page of a run of photographs
#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/sanitizerreports.h"
#include "compose/composer.h"
#include "compose/labeltemplate.h"
#include "picturefiles/loader.h"
#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"
#include "picturefiles/save2file.h"
#include "raster/error.h"
#include "raster/processors.h"
#include "raster/terminaltext.h"
#include "raster/text.h"
#include "run/plan.h"
#include "run/progress.h"
#include "run/run.h"
#include "run/sinks.h"
#include "strip/settings.h"
#include "strip/stripsettings.h"
#include "strip/units.h"
#include "strip/watermark.h"
#include "version.h"

namespace {

// Where the command line's own messages go: standard error as the caller gave it.
std::FILE* g_err = stderr;

// Libraries print diagnostics of their own on standard error (Qt's platform warnings, the
// metafile library's parser errors). The command line keeps the caller's standard error for
// its own messages and points the process's at /dev/null.
void keepStandardErrorForOurMessages() {
    const int own = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::FILE* stream = own >= 0 ? ::fdopen(own, "w") : nullptr;
    if (stream == nullptr || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
        if (null >= 0) {
            ::close(null);
        }
        return;  // everything keeps going to standard error
    }
    ::close(null);
    std::setvbuf(stream, nullptr, _IONBF, 0);
    // Sanitizer reports are ours too: a finding must never pass for an ordinary refusal.
    quorlen::cli::sendSanitizerReportsTo(own);
    g_err = stream;
}

// Writes what the file shows: turned upright by its orientation, with its alpha where the
// output keeps one. A damaged photograph is written as far as its data goes and named, with the
// status compose gives for one.
int convert(const std::string& in, const std::string& out) {
    std::unique_ptr<quorlen::Picture> picture;
    std::string damage;
    std::string warning;
    try {
        picture = quorlen::readPictureAsShown(in, &damage, &warning);
    } catch (const quorlen::Error& e) {
        const std::string message = quorlen::messageNamingFile(in, e.what());
        if (!message.starts_with(in + "\n")) {
            throw quorlen::Error(message);
        }
        // The file's name on a line of its own, the reader's reason under it.
        quorlen::printText(g_err, "quorlen-cli: " + in);
        quorlen::printText(g_err, message.substr(in.size() + 1));
        return 1;
    }
    if (!warning.empty()) {
        quorlen::printText(g_err, "quorlen-cli: " + warning);
    }
    quorlen::savePictureKeepingAlpha(out, *picture);
    if (!damage.empty()) {
        quorlen::printText(g_err, "quorlen-cli: " + in + " is damaged: " + damage);
        return 3;
    }
    return 0;
}

// The folder of the page files must take new files; one that is not there yet is made (the
// manual's own example writes into sheets/).
void prepareOutputFolder(const std::string& firstPage) {
    const std::filesystem::path folder = std::filesystem::path(firstPage).parent_path();
    const std::string where = folder.empty() ? "." : folder.string();
    std::error_code error;
    int problem = 0;
    if (!std::filesystem::exists(std::filesystem::symlink_status(where, error))) {
        if (std::filesystem::create_directories(where, error)) {
            quorlen::printText(g_err, "quorlen-cli: created the folder \"" + where + "\"");
        } else if (error) {
            problem = error.value();
        }
    }
    if (problem == 0 && !std::filesystem::is_directory(where, error)) {
        problem = std::filesystem::exists(where, error) ? ENOTDIR : ENOENT;
    } else if (problem == 0 && ::access(where.c_str(), W_OK | X_OK) != 0) {
        problem = errno;
    }
    if (problem != 0) {
        throw quorlen::Error("Cannot create file \"" + firstPage + "\". " + std::strerror(problem));
    }
}

// A face asked for that is not installed is drawn in another: said once a face, with which.
void warnMissingFaces(const quorlen::StripSettings& settings) {
    std::set<std::string> told;
    for (const quorlen::RasterFont* font : {&settings.textFont, &settings.captionFont}) {
        if (font == &settings.captionFont && !settings.addCaption) {
            continue;
        }
        const quorlen::DrawnFace drawn = quorlen::drawnFace(font->face);
        if (drawn.missing && told.insert(font->face).second) {
            quorlen::printText(g_err, "quorlen-cli: the font \"" + font->face +
                                          "\" is not installed: \"" + drawn.face +
                                          "\" is drawn instead");
        }
    }
}

// What a run tells, a line each on `out` as "quorlen-cli: TEXT", and with a progress, one line
// of it: updated in place on a terminal, one line a page elsewhere. Each page's own file goes
// to standard output as it is done.
class PrintingObserver final : public quorlen::RunObserver {
public:
    explicit PrintingObserver(std::FILE* out, const quorlen::RunProgress* progress = nullptr,
                              bool pdf = false, std::string background = {})
        : m_out(out),
          m_progress(progress),
          m_pdf(pdf),
          m_background(std::move(background)),
          m_terminal(::isatty(::fileno(out)) != 0) {}
    ~PrintingObserver() override {
        if (m_shown) {
            quorlen::printText(m_out, kClearLine, "", "");
        }
    }
    PrintingObserver(const PrintingObserver&) = delete;
    PrintingObserver& operator=(const PrintingObserver&) = delete;

    void note(const std::string& text) override { message(text); }
    void warning(const std::string& text) override { message(text); }
    // The window's message names the file only; here the reader's reason follows it.
    void failure(const quorlen::PhotoFailure& failure) override {
        const std::string named = "File: [" + std::to_string(failure.place) + "] " + failure.path;
        switch (failure.problem) {
            case quorlen::PhotoProblem::Unreadable:
                message(named + " failed to load: " + failure.reason);
                break;
            case quorlen::PhotoProblem::Damaged:
                message(named + " is damaged: " + failure.reason);
                break;
            case quorlen::PhotoProblem::LeftOut:
                message(failure.path + ": " + failure.reason);
                break;
        }
    }
    // The page's own file, first of those written; a PDF's pages have none.
    void pageDone(int, const std::vector<std::string>& written) override {
        if (!m_pdf && !written.empty()) {
            // Where both go to one terminal, the name is not written after the progress line.
            if (m_shown) {
                quorlen::printText(m_out, kClearLine, "", "");
                std::fflush(m_out);
                m_shown = false;
            }
            quorlen::printText(stdout, written.front());
            std::fflush(stdout);
        }
        show();
    }
    void pageFailed(int, const std::string& text) override { print(text); }

private:
    // Back to the start of the line, and the line cleared.
    static constexpr std::string_view kClearLine = "\r\033[K";

    void message(const std::string& text) { print(quorlen::messageOnOneLine(text, m_background)); }

    // One line each, whatever the text holds.
    void print(const std::string& text) {
        quorlen::printText(m_out, m_shown ? kClearLine : "", "quorlen-cli: " + text, "\n");
        m_shown = false;
        if (m_terminal) {
            show();  // the progress line again, under the message
        }
    }

    // On a terminal the one line, redrawn in place; elsewhere a line of its own.
    void show() {
        if (m_progress == nullptr) {
            return;
        }
        const quorlen::RunProgress::Snapshot now = m_progress->now();
        if (now.pagesDone == 0) {
            return;
        }
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f", now.photosPerSecond);
        quorlen::printText(m_out, m_terminal ? kClearLine : "",
                           "quorlen-cli: " + std::to_string(now.pagesDone) + "/" +
                               std::to_string(now.pages) + " pages, " + rate + " photographs/s, " +
                               quorlen::durationText(now.secondsLeft.value_or(0)) + " left",
                           m_terminal ? "" : "\n");
        std::fflush(m_out);
        m_shown = m_terminal;
    }

    std::FILE* m_out;
    const quorlen::RunProgress* m_progress;
    bool m_pdf;
    std::string m_background;
    bool m_terminal;
    bool m_shown = false;
};

int compose(const std::vector<std::string>& args) {
    using namespace quorlen;
    cli::ComposeRequest request = cli::parseComposeArguments(args, availableProcessors());
    if (request.help) {
        printLines(stdout, cli::usageText());
        return 0;
    }
    // What comes before the pages, as it always read: no progress yet, no background named.
    PrintingObserver messages(g_err);
    if (!request.jobsNote.empty()) {
        messages.note(request.jobsNote);
    }
    for (const std::string& name : request.unknownSettings) {
        messages.note("unknown setting \"" + name + "\" in " + request.settingsFile + " ignored");
    }
    const StripSettings& settings = request.settings;
    checkTemplates(settings);
    warnMissingFaces(settings);
    // Decoders that spread a picture over threads keep to the run's processors too.
    setProcessorBudget(request.jobs);
    if (settings.doTile && !settings.tileFile.empty()) {
        checkBackgroundPicture(settings.tileFile);
    }
    RunRequest run;
    run.paths = request.paths;
    run.recursive = settings.recursive;
    run.output = request.output;
    run.picks = request.picks;
    run.sort = request.sort;
    run.reverse = request.reverse;
    run.settings = settings;
    // A screen of the given pixels per inch, as the millimetre sizes are measured against it.
    // The screen's pixels, as the window's pages are by default; any other resolution makes
    // pages for print: millimetres at that resolution, texts and frames scaled to it.
    const int dpi = settings.resolution > 0 ? settings.resolution : kScreenPixelsPerInch;
    run.screen = ScreenMetrics{dpi * 100, dpi * 100, 2540.0, 2540.0};
    run.watermark = applyWatermarkOverride(ReadWatermarkOverride(), kDefaultWatermark);
    run.jobs = request.jobs;
    RunPlan plan = planRun(run, messages);
    if (request.countOnly) {
        printText(stdout, std::to_string(plan.pageCount()));
        return 0;
    }
    const std::string& output = request.output;
    // What would stop the first save is found before the first page is composed.
    RunOutput checked = checkRunOutput(output, plan.layout);
    // The range is read against the run's pages after the output, as --pages always was.
    if (request.pageRange) {
        std::tie(plan.firstPage, plan.lastPage) =
            cli::pageRange(*request.pageRange, plan.pageCount());
    }
    // Named by the first page this process writes: each part of a shared run names its own.
    prepareOutputFolder(
        checked.pdf ? output : pageFileName(checked.stem, checked.extension, plan.firstPage));
    const std::unique_ptr<RunSink> sink =
        runOutputSink(output, checked, request.map && !checked.pdf, messages);
    RunProgress progress;
    const RunResult result = [&] {
        PrintingObserver observer(g_err, request.quiet ? nullptr : &progress, checked.pdf,
                                  settings.tileFile);
        return runPages(plan, *sink, observer, &progress);
    }();
    if (checked.pdf) {
        printText(stdout, output);
    }
    if (plan.files.size() < plan.found) {
        // Not failures: the run was asked for its picks.
        messages.note(std::to_string(plan.found - plan.files.size()) + " of " +
                      std::to_string(plan.found) + " photographs left out by " +
                      request.picks.described());
    }
    return result.failedPhotos() > 0 || plan.refused > 0 ? 3 : 0;
}

int formats() {
    // Each extension once, as the reader that reads it names it: a later registration of an
    // extension takes it over from an earlier one.
    const auto entries = quorlen::pictureFormats().entries();
    std::set<std::string> listed;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (listed.insert(it->extension).second) {
            std::string extension = it->extension;
            extension.resize(std::max<std::size_t>(extension.size(), 5), ' ');
            quorlen::printText(stdout, extension + " " + it->description);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    keepStandardErrorForOurMessages();
    // Ctrl+C or a kill leaves no temporary file and no half-written file behind.
    quorlen::endSavesCleanlyOnSignals("quorlen-cli", ::fileno(g_err));
    // Fonts and painting need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt would take options of its own out of the arguments (-reverse, -platform, ...): it is
    // given none, so that every argument is ours.
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    const std::string_view command = argc > 1 ? argv[1] : "";
    try {
        if (command == "convert" && argc == 4) {
            return convert(argv[2], argv[3]);
        }
        if (command == "formats" && argc == 2) {
            return formats();
        }
        if (command == "compose") {
            return compose(std::vector<std::string>(argv + 2, argv + argc));
        }
        if (command == "--help" || command == "-h") {
            quorlen::printLines(stdout, quorlen::cli::usageText());
            return 0;
        }
        if (command == "--version" && argc == 2) {
            quorlen::printText(stdout, std::string("quorlen-cli ") + quorlen::kVersion);
            return 0;
        }
    } catch (const std::exception& error) {
        quorlen::printText(g_err, std::string("quorlen-cli: ") + error.what());
        return 1;
    }
    // A known command with the wrong arguments shows how each is called.
    if (command.empty() || command == "convert" || command == "formats" || command == "--version") {
        quorlen::printLines(g_err, quorlen::cli::usageText());
    } else {
        const std::string closest = quorlen::cli::closestCommand(command);
        quorlen::printText(g_err,
                           "quorlen-cli: unknown command \"" + std::string(command) + "\"" +
                               (closest.empty() ? "" : "; did you mean \"" + closest + "\"?") +
                               " (see quorlen-cli --help)");
    }
    return 2;
}
