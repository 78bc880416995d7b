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
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cli/inputs.h"
#include "cli/options.h"
#include "cli/pagerun.h"
#include "cli/sanitizerreports.h"
#include "compose/composer.h"
#include "compose/labeltemplate.h"
#include "compose/pdfpages.h"
#include "picturefiles/imagemap.h"
#include "picturefiles/loader.h"
#include "picturefiles/metadatacache.h"
#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"
#include "picturefiles/save2file.h"
#include "raster/error.h"
#include "raster/processors.h"
#include "raster/terminaltext.h"
#include "raster/text.h"
#include "sourcelist/filelist.h"
#include "sourcelist/sorting.h"
#include "strip/layout.h"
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

int compose(const std::vector<std::string>& args) {
    using namespace quorlen;
    cli::ComposeRequest request = cli::parseComposeArguments(args, availableProcessors());
    if (request.help) {
        printLines(stdout, cli::usageText());
        return 0;
    }
    if (!request.jobsNote.empty()) {
        printText(g_err, "quorlen-cli: " + request.jobsNote);
    }
    for (const std::string& name : request.unknownSettings) {
        printText(g_err, "quorlen-cli: unknown setting \"" + name + "\" in " +
                             request.settingsFile + " ignored");
    }
    StripSettings& settings = request.settings;
    const std::string& output = request.output;
    const std::vector<std::string>& paths = request.paths;
    const int jobs = request.jobs;
    checkTemplates(settings);
    warnMissingFaces(settings);
    // Decoders that spread a picture over threads keep to the run's processors too.
    setProcessorBudget(jobs);
    if (settings.doTile && !settings.tileFile.empty()) {
        cli::checkBackgroundPicture(settings.tileFile);
    }
    cli::RunInputs inputs = cli::gatherPhotographs(paths, output, settings.recursive, g_err);
    if (inputs.photographs.empty()) {
        throw Error("No photographs found");
    }
    std::vector<std::string> list = std::move(inputs.photographs);
    const auto metadata = std::make_shared<MetadataCache>();
    const std::size_t found = list.size();
    if (request.picks.active() || request.sort == SortOrder::Rating) {
        // Read once for the picks, the sort and the labels; their warnings are told here.
        ChosenPicks chosen = choosePicks(list, metadata->getAll(list, jobs), request.picks);
        for (const std::string& warning : chosen.warnings) {
            printText(g_err, "quorlen-cli: " + warning);
        }
        list = std::move(chosen.kept);
        if (list.empty()) {
            throw Error((found == 1 ? std::string("The photograph is not")
                                    : "None of the " + std::to_string(found) + " photographs is") +
                        " kept by " + request.picks.described());
        }
    }
    // A run sorted by a date keeps the dates: the index tells its pages by them.
    std::vector<DateTaken> sortDates;
    if (request.sort == SortOrder::Name || request.sort == SortOrder::Rating) {
        list = sortedFiles(std::move(list), *request.sort, jobs, nullptr, metadata.get());
    } else if (request.sort) {
        DatedFiles sorted = sortedByDate(std::move(list), *request.sort, jobs);
        list = std::move(sorted.files);
        sortDates = std::move(sorted.dates);
    }
    if (request.reverse) {
        std::reverse(list.begin(), list.end());
        std::reverse(sortDates.begin(), sortDates.end());
    }

    // A screen of the given pixels per inch, as the millimetre sizes are measured against it.
    // The screen's pixels, as the window's pages are by default; any other resolution makes
    // pages for print: millimetres at that resolution, texts and frames scaled to it.
    const int dpi = settings.resolution > 0 ? settings.resolution : kScreenPixelsPerInch;
    const ScreenMetrics screen{dpi * 100, dpi * 100, 2540.0, 2540.0};
    const LayoutResult result = SpinEdit1Change(
        withStartingCell(settings.layoutInput(static_cast<std::int32_t>(list.size()), screen)));
    for (const std::string& message : result.messages) {
        printText(g_err, "quorlen-cli: " + message);
    }
    if (!result.derived.usable) {
        return 1;
    }
    const int pages = runPageCount(result.derived, list.size());
    if (request.countOnly) {
        printText(stdout, std::to_string(pages));
        return 0;
    }
    const std::string watermark =
        applyWatermarkOverride(ReadWatermarkOverride(), kDefaultWatermark);
    const std::string extension = fileExtension(output);
    const std::string stem = output.substr(0, output.size() - extension.size());
    // What would stop the first save is found before the first page is composed.
    const bool pdf = asciiLower(extension) == ".pdf";
    if (output.ends_with('/') || extension.empty()) {
        throw Error(
            "-o needs a file name with a picture extension, such as sheets/strip.jpg or "
            "sheets/strip.pdf, not \"" +
            output + "\"");
    }
    if (!pdf && findPictureWriter(extension) == nullptr) {
        throw Error(unknownExtensionMessage(output));
    }
    checkWritableSize(extension, result.derived.PageWidthPx, result.derived.PageHeightPx);
    int firstPage = 1;
    int lastPage = pages;
    if (request.pageRange) {
        std::tie(firstPage, lastPage) = cli::pageRange(*request.pageRange, pages);
    }
    // Named by the first page this process writes: each part of a shared run names its own.
    prepareOutputFolder(pdf ? output : stem + "-" + std::to_string(firstPage) + extension);
    const bool map = request.map && !pdf;
    const std::string index = map ? cli::chooseRunIndex(stem, g_err) : std::string();
    const std::string title = runTitle(settings, list);
    const cli::PageRun run{.layout = result.derived,
                           .look = PageLook{settings},
                           .files = std::move(list),
                           .watermark = watermark,
                           .screen = screen,
                           .stem = stem,
                           .extension = extension,
                           .map = map,
                           .index = index,
                           .pdf = pdf,
                           .title = title,
                           .order = request.sort,
                           .sortDates = std::move(sortDates),
                           .jobs = jobs,
                           .firstPage = firstPage,
                           .lastPage = lastPage,
                           .quiet = request.quiet,
                           .metadata = metadata};
    cli::checkPageTargets(run);
    const int failed = cli::composePages(run, g_err);
    if (run.files.size() < found) {
        // Not failures: the run was asked for its picks.
        printText(g_err, "quorlen-cli: " + std::to_string(found - run.files.size()) + " of " +
                             std::to_string(found) + " photographs left out by " +
                             request.picks.described());
    }
    return failed > 0 || inputs.refused > 0 ? 3 : 0;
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
