// quorlen-cli: the command-line companion for scripts and batch use.
//   quorlen-cli convert IN OUT        reads IN (any readable format) and writes OUT in the
//                                     format of its extension, replacing OUT if it exists
//   quorlen-cli formats               lists the readable formats, newest first
//   quorlen-cli compose [options] PATH...
//                                     composes every page of a run of photographs
#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pagerun.h"
#include "cli/sanitizerreports.h"
#include "compose/composer.h"
#include "compose/pdfpages.h"
#include "picturefiles/imagemap.h"
#include "picturefiles/loader.h"
#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"
#include "picturefiles/save2file.h"
#include "raster/error.h"
#include "raster/processors.h"
#include "sourcelist/filelist.h"
#include "sourcelist/sorting.h"
#include "strip/layout.h"
#include "strip/papers.h"
#include "strip/presets.h"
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

constexpr const char* kUsage =
    "usage: quorlen-cli convert IN OUT\n"
    "       quorlen-cli --version\n"
    "       quorlen-cli formats\n"
    "       quorlen-cli compose [options] PATH...\n"
    "\n"
    "compose takes photographs (JPEG, HEIC/HEIF, AVIF, WebP, JPEG XL, camera raw) and folders of\n"
    "them (one level deep) and writes every page of the run as OUT-1.EXT, OUT-2.EXT, ...\n"
    "Options, with the window's defaults:\n"
    "  -o, --output FILE         page files, by extension (strip.jpg); a name ending in .pdf\n"
    "                            writes one PDF of every page, each at the paper's size, with\n"
    "                            a link on every photograph opening its file\n"
    "  --relative-links          PDF links relative to the PDF's folder, for sheets shared\n"
    "                            together with the photographs\n"
    "  --settings FILE           settings saved by the window (Save settings...); the\n"
    "                            options given beside it win\n"
    "  --page MODE               a4-landscape, a4-portrait, custom or single (a4-landscape)\n"
    "  --size WxH                custom page size in mm, sets --page custom (210x148)\n"
    "  --paper NAME              a paper's size for the custom page: a3, a4, a5, letter,\n"
    "                            legal, 10x15cm, 13x18cm, 4x6in or 5x7in, upright, or with\n"
    "                            -landscape (a4-landscape)\n"
    "  --columns N               columns across the page (5)\n"
    "  --cell N                  cell size in pixels for single pages (0)\n"
    "  --spacer N                space between photographs, 1 to 20 (6)\n"
    "  --single-row              single pages hold one row\n"
    "  --caption TEXT            a caption at the top of each page\n"
    "  --caption-font FACE[:PT]  caption font (Lucida Sans Unicode:10)\n"
    "  --label KIND              nothing, serial, filename or date (taken) (nothing)\n"
    "  --text-font FACE[:PT]     label, page number and watermark font (Arial:9)\n"
    "  --filter NAME             Box, Triangle, Hermite, Bell, BSpline, Lanczos3, Mitchell or\n"
    "                            WinStretch (WinStretch)\n"
    "  --sharpen                 sharpen each page\n"
    "  --no-auto-orient          place photographs as their pixels lie, not upright\n"
    "  --sort ORDER              name (natural), date (taken, else the file's) or mtime\n"
    "  --reverse                 the run in reverse order (after --sort)\n"
    "  --page-number             number the pages\n"
    "  --background COLOUR       clMenuBar, Red, #RRGGBB, ... (clMenuBar)\n"
    "  --tile FILE               background picture, tiled\n"
    "  --border KIND             none, raised, sunken or plain (none)\n"
    "  --border-colour COLOUR    plain border colour (clHotLight)\n"
    "  --dpi N                   resolution of the pages, 72 to 1200 dots per inch: 96 gives\n"
    "                            the screen's pixels; others pages for print, the millimetres\n"
    "                            at that resolution and texts, frames and spaces scaled with\n"
    "                            it (96)\n"
    "  --jobs N                  threads composing pages and decoding photographs, at most\n"
    "                            one a processor (every processor)\n"
    "  --pages A-B, --pages N    only these pages of the run, numbered and named as in the\n"
    "                            whole run (to share a run between machines)\n"
    "  --map                     with each page an HTML image map linking its photographs,\n"
    "                            the previous and next pages and index.html, which shows\n"
    "                            every page as a thumbnail (OUT-N.thumb.jpg)\n"
    "  --page-count              print the number of pages of the run, compose nothing\n"
    "  --quiet                   no progress on standard error\n"
    "Font sizes are 1 to 500 points.\n"
    "\n"
    "Exit status: 0 when every photograph was placed, 3 when some could not be read (each\n"
    "is named on standard error, its cell left empty), 1 on any other error.\n";

[[noreturn]] void usageError(const std::string& message) {
    throw quorlen::Error(message + " (see quorlen-cli --help)");
}

int convert(const std::string& in, const std::string& out) {
    const auto raster = quorlen::LoadPictureAsBitmap(in);
    quorlen::savePictureOrFail(out, *raster);
    return 0;
}

// The value a name stands for in a table of choices; anything else is a usage error.
template <typename T>
T choice(const std::map<std::string, T>& choices, const std::string& what,
         const std::string& name) {
    const auto it = choices.find(name);
    if (it == choices.end()) {
        usageError("unknown " + what + " \"" + name + "\"");
    }
    return it->second;
}

std::int32_t number(const std::string& option, const std::string& text) {
    const auto value = quorlen::parseInt32(text);
    if (!value) {
        usageError(option + " needs a whole number, not \"" + text + "\"");
    }
    return *value;
}

// A whole number from `lowest` to `highest`, checked before any arithmetic is done with it.
std::int32_t number(const std::string& option, const std::string& text, std::int32_t lowest,
                    std::int32_t highest) {
    const std::int32_t value = number(option, text);
    if (value < lowest || value > highest) {
        usageError(option + " must be " + std::to_string(lowest) + " to " +
                   std::to_string(highest) + ", not " + text);
    }
    return value;
}

// Exactly `digits` hexadecimal digits, nothing else (no sign, no 0x).
std::optional<std::uint32_t> hexDigits(std::string_view text, std::size_t digits) {
    if (text.size() != digits || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return value;
}

quorlen::Colour colour(const std::string& option, const std::string& text) {
    if (auto ident = quorlen::IdentToColor(text)) {
        return *ident;
    }
    for (const auto& named : quorlen::standardPickerColours()) {
        if (quorlen::asciiLower(named.name) == quorlen::asciiLower(text)) {
            return named.colour;
        }
    }
    if (text.starts_with('#')) {
        if (const auto rgb = hexDigits(std::string_view(text).substr(1), 6)) {
            return quorlen::Colour::fromRgb(static_cast<std::uint8_t>(*rgb >> 16),
                                            static_cast<std::uint8_t>(*rgb >> 8),
                                            static_cast<std::uint8_t>(*rgb));
        }
    } else if (text.starts_with('$')) {
        if (const auto value = hexDigits(std::string_view(text).substr(1), 8)) {
            return quorlen::Colour(*value);
        }
    }
    usageError(option + ": unknown colour \"" + text + "\" (a name, #RRGGBB or $00BBGGRR)");
}

quorlen::RasterFont font(const std::string& option, const std::string& text,
                         quorlen::RasterFont base) {
    const auto colon = text.rfind(':');
    base.face = text.substr(0, colon);
    if (colon != std::string::npos) {
        base.setSize(number(option + " size", text.substr(colon + 1), 1, 500));
    }
    return base;
}

// The folder of the page files must exist and take new files.
void checkOutputFolder(const std::string& firstPage) {
    const std::filesystem::path folder = std::filesystem::path(firstPage).parent_path();
    const std::string where = folder.empty() ? "." : folder.string();
    std::error_code error;
    int problem = 0;
    if (!std::filesystem::is_directory(where, error)) {
        problem = std::filesystem::exists(where, error) ? ENOTDIR : ENOENT;
    } else if (::access(where.c_str(), W_OK | X_OK) != 0) {
        problem = errno;
    }
    if (problem != 0) {
        throw quorlen::Error("Cannot create file \"" + firstPage + "\". " + std::strerror(problem));
    }
}

// The settings of a preset file, over the window's defaults. Names that are not settings are
// reported and skipped; a value that is not one of its setting's is an error.
quorlen::StripSettings presetSettings(const std::string& file) {
    std::vector<std::string> unknown;
    quorlen::StripSettings settings = quorlen::applySettingValues(
        quorlen::readPresetFile(file), {}, quorlen::BadValue::Refuse, &unknown);
    for (const std::string& name : unknown) {
        std::fprintf(g_err, "quorlen-cli: unknown setting \"%s\" in %s ignored\n", name.c_str(),
                     file.c_str());
    }
    return settings;
}

int compose(const std::vector<std::string>& args) {
    using namespace quorlen;
    StripSettings settings;
    // A preset comes first, so that the options given beside it win.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--settings") {
            settings = presetSettings(args[i + 1]);
        }
    }
    std::string output = "strip.jpg";
    bool map = false;
    std::optional<int> dpiOption;
    int jobs = availableProcessors();
    bool quiet = false;
    bool countOnly = false;
    std::optional<std::string> pageRange;
    FileList files;
    std::optional<SortOrder> sort;
    bool reverse = false;
    std::vector<std::string> paths;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) {
                usageError(option + " needs a value");
            }
            return args[++i];
        };
        if (option == "-o" || option == "--output") {
            output = value();
        } else if (option == "--settings") {
            value();  // read before the other options
        } else if (option == "--map") {
            map = true;
        } else if (option == "--page") {
            settings.mode = choice<PageMode>({{"a4-landscape", PageMode::A4Landscape},
                                              {"a4-portrait", PageMode::A4Portrait},
                                              {"custom", PageMode::Custom},
                                              {"single", PageMode::Single}},
                                             "page mode", value());
        } else if (option == "--size") {
            const std::string& size = value();
            const auto x = size.find('x');
            if (x == std::string::npos) {
                usageError("--size needs WIDTHxHEIGHT in millimetres");
            }
            settings.customWidthMm = number(option, size.substr(0, x));
            settings.customHeightMm = number(option, size.substr(x + 1));
            settings.mode = PageMode::Custom;
        } else if (option == "--paper") {
            const std::string& name = value();
            const auto size = paperSize(asciiLower(name));
            if (!size) {
                usageError("unknown paper \"" + name + "\" (" + paperNames() +
                           ", each also with -landscape)");
            }
            settings.customWidthMm = size->first;
            settings.customHeightMm = size->second;
            settings.mode = PageMode::Custom;
        } else if (option == "--columns") {
            settings.columnsText = std::to_string(number(option, value()));
        } else if (option == "--cell") {
            settings.cellText = std::to_string(number(option, value()));
        } else if (option == "--spacer") {
            settings.spacer = number(option, value(), 1, 20);
        } else if (option == "--single-row") {
            settings.singleRow = true;
        } else if (option == "--caption") {
            settings.addCaption = true;
            settings.caption = value();
        } else if (option == "--caption-font") {
            settings.captionFont = font(option, value(), settings.captionFont);
        } else if (option == "--text-font") {
            settings.textFont = font(option, value(), settings.textFont);
        } else if (option == "--label") {
            settings.label = choice<PhotoLabel>({{"nothing", PhotoLabel::Nothing},
                                                 {"serial", PhotoLabel::Serial},
                                                 {"filename", PhotoLabel::FileName},
                                                 {"date", PhotoLabel::DateTaken}},
                                                "label", value());
        } else if (option == "--filter") {
            settings.filter = filterIndex(value());
            if (settings.filter < 0) {
                usageError("unknown filter \"" + args[i] + "\"");
            }
        } else if (option == "--sharpen") {
            settings.sharpen = true;
        } else if (option == "--sort") {
            sort = choice<SortOrder>({{"name", SortOrder::Name},
                                      {"date", SortOrder::DateTaken},
                                      {"mtime", SortOrder::FileDate}},
                                     "sort order", value());
        } else if (option == "--reverse") {
            reverse = true;
        } else if (option == "--no-auto-orient") {
            settings.upright = false;
        } else if (option == "--page-number") {
            settings.pageNumber = true;
        } else if (option == "--background") {
            settings.backColour = colour(option, value());
        } else if (option == "--tile") {
            settings.doTile = true;
            settings.tileFile = value();
        } else if (option == "--border") {
            settings.border = choice<PhotoBorder>({{"none", PhotoBorder::None},
                                                   {"raised", PhotoBorder::Raised},
                                                   {"sunken", PhotoBorder::Sunken},
                                                   {"plain", PhotoBorder::Plain}},
                                                  "border", value());
        } else if (option == "--border-colour" || option == "--border-color") {
            settings.borderColour = colour(option, value());
        } else if (option == "--dpi") {
            dpiOption = number(option, value(), kLowestPrintResolution, kHighestPrintResolution);
        } else if (option == "--jobs") {
            jobs = number(option, value(), 1, availableProcessors());
        } else if (option == "--pages") {
            pageRange = value();
        } else if (option == "--quiet") {
            quiet = true;
        } else if (option == "--relative-links") {
            settings.relativeLinks = true;
        } else if (option == "--page-count") {
            countOnly = true;
        } else if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (option.starts_with("-") && option.size() > 1) {
            usageError("unknown option " + option);
        } else {
            paths.push_back(option);
        }
    }
    if (paths.empty()) {
        usageError("no photographs given");
    }
    for (const std::string& path : paths) {
        std::error_code error;
        if (!std::filesystem::exists(path, error)) {
            std::fprintf(g_err, "quorlen-cli: %s: no such file or folder\n", path.c_str());
            continue;
        }
        files.AddPath(path);
    }
    if (files.count() == 0) {
        throw Error("No photographs found");
    }
    std::vector<std::string> list = files.entries();
    if (sort) {
        list = sortedFiles(std::move(list), *sort, jobs);
    }
    if (reverse) {
        std::reverse(list.begin(), list.end());
    }

    // A screen of the given pixels per inch, as the millimetre sizes are measured against it.
    // 96 is the screen's pixels, as the window's pages are by default; any other resolution
    // makes pages for print: millimetres at that resolution, texts and frames scaled to it. A
    // settings file may have chosen one already.
    if (dpiOption) {
        settings.resolution = *dpiOption == kScreenPixelsPerInch ? 0 : *dpiOption;
    }
    const int dpi = settings.resolution > 0 ? settings.resolution : kScreenPixelsPerInch;
    const ScreenMetrics screen{dpi * 100, dpi * 100, 2540.0, 2540.0};
    const LayoutResult result =
        SpinEdit1Change(settings.layoutInput(static_cast<std::int32_t>(list.size()), screen));
    for (const std::string& message : result.messages) {
        std::fprintf(g_err, "quorlen-cli: %s\n", message.c_str());
    }
    if (!result.derived.usable) {
        return 1;
    }
    const int pages = runPageCount(result.derived, list.size());
    if (countOnly) {
        std::printf("%d\n", pages);
        return 0;
    }
    const std::string watermark =
        applyWatermarkOverride(ReadWatermarkOverride(), kDefaultWatermark);
    const std::string extension = fileExtension(output);
    const std::string stem = output.substr(0, output.size() - extension.size());
    // What would stop the first save is found before the first page is composed.
    const bool pdf = asciiLower(extension) == ".pdf";
    if (!pdf && (extension.empty() || findPictureWriter(extension) == nullptr)) {
        throw Error(unknownExtensionMessage(output));
    }
    checkWritableSize(extension, result.derived.PageWidthPx, result.derived.PageHeightPx);
    checkOutputFolder(pdf ? output : stem + "-1" + extension);
    int firstPage = 1;
    int lastPage = pages;
    if (pageRange) {
        const auto dash = pageRange->find('-');
        firstPage = number("--pages", pageRange->substr(0, dash), 1, pages);
        lastPage = dash == std::string::npos
                       ? firstPage
                       : number("--pages", pageRange->substr(dash + 1), firstPage, pages);
    }
    const std::string title = runTitle(settings, list);
    const cli::PageRun run{.layout = result.derived,
                           .look = PageLook{settings},
                           .files = std::move(list),
                           .watermark = watermark,
                           .screen = screen,
                           .stem = stem,
                           .extension = extension,
                           .map = map && !pdf,
                           .pdf = pdf,
                           .title = title,
                           .jobs = jobs,
                           .firstPage = firstPage,
                           .lastPage = lastPage,
                           .quiet = quiet};
    cli::checkPageTargets(run);
    const int failed = cli::composePages(run, g_err);
    return failed > 0 ? 3 : 0;
}

int formats() {
    const auto entries = quorlen::pictureFormats().entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        std::printf("%-5s %s\n", it->extension.c_str(), it->description.c_str());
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
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (command == "--version" && argc == 2) {
            std::printf("quorlen-cli %s\n", quorlen::kVersion);
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(g_err, "quorlen-cli: %s\n", error.what());
        return 1;
    }
    std::fputs(kUsage, g_err);
    return 2;
}
