#include "cli/pagerun.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compose/pdfpages.h"
#include "picturefiles/imagemap.h"
#include "picturefiles/pdfdocument.h"
#include "picturefiles/safefile.h"
#include "picturefiles/save2file.h"
#include "raster/error.h"
#include "raster/geometry.h"
#include "raster/processors.h"
#include "raster/resample.h"
#include "raster/terminaltext.h"
#include "strip/settings.h"

namespace quorlen::cli {
namespace {

// The index shows the thumbnails at most this wide, in CSS pixels; their files hold twice the
// pixels where the page has them, for high-density screens.
constexpr std::int32_t kThumbnailShownWidth = 560;
constexpr std::int32_t kThumbnailPixelWidth = 2 * kThumbnailShownWidth;
constexpr const char* kSharedIndexName = "index.html";

// A page's messages, kept until the pages before it are done.
class CollectingObserver final : public ComposeObserver {
public:
    void showMessage(const std::string& message) override { messages.push_back(message); }
    void noteDamage(const std::string& message) override { messages.push_back(message); }
    void noteWarning(const std::string& message) override { messages.push_back(message); }
    std::vector<std::string> messages;
};

struct PageDone {
    std::string name;
    std::vector<std::string> messages;
    int failed = 0;
    Sheet sheet;  // for a PDF
};

std::string pageName(const PageRun& run, int page) {
    return run.stem + "-" + std::to_string(page) + run.extension;
}
std::string thumbnailName(const PageRun& run, int page) {
    return run.stem + "-" + std::to_string(page) + ".thumb.jpg";
}
std::string leaf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// A page of `width` x `height` pixels scaled to at most `most` pixels wide, never enlarged.
SizePair thumbnailSize(std::int32_t width, std::int32_t height, std::int32_t most) {
    const std::int32_t scaledWidth = std::clamp(most, 1, std::max(1, width));
    const auto scaledHeight = static_cast<std::int32_t>(std::max<std::int64_t>(
        1, (std::int64_t{height} * scaledWidth + width / 2) / std::max(1, width)));
    return {scaledWidth, scaledHeight};
}

// The first photograph of a page of the run.
std::int64_t firstPhotoOn(const PageRun& run, int page) {
    return std::int64_t{page - 1} * run.layout.ImagesPerPage;
}

// The photographs on a page of the run.
std::int64_t photosOn(const PageRun& run, int page) {
    const std::int64_t first = firstPhotoOn(run, page);
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(run.files.size()) - first, 0,
                                    run.layout.ImagesPerPage);
}

PageDone composeOne(const PageRun& run, int page, int photoJobs) {
    // The page's thread is one of the run's processors; its photographs take the others that
    // are free.
    const ProcessorSlot processor;
    CollectingObserver observer;
    const auto composed =
        ComposeRunPage(run.layout, run.look, run.files, page - 1, run.watermark, observer,
                       {.jobs = photoJobs, .metadata = run.metadata.get()});
    if (!composed) {
        throw Error("Page " + std::to_string(page) + " has no photographs");
    }
    PageDone done;
    done.name = pageName(run, page);
    done.messages = std::move(observer.messages);
    // The window's message names the file only; here the reader's reason follows it.
    std::size_t reason = 0;
    for (std::string& message : done.messages) {
        if (message.ends_with(" failed to load") && reason < composed->failures.size()) {
            message += ": " + composed->failures[reason++];
        }
        message = messageOnOneLine(std::move(message), run.look.tileFile);
    }
    // A damaged photograph is on the page, but not all of it: the run says so in its status.
    done.failed = composed->failedPhotos + composed->damagedPhotos;
    if (run.pdf) {
        done.sheet = sheetOf(*composed, run.stem + run.extension, run.look.relativeLinks);
        return done;
    }
    savePictureOrFail(done.name, *composed->page, run.screen, run.look.resolution);
    if (run.map) {
        const int pages = runPageCount(run.layout, run.files.size());
        MapLinks links;
        links.index = leaf(run.index);
        if (page > 1) {
            links.previous = leaf(imageMapFileName(pageName(run, page - 1)));
        }
        if (page < pages) {
            links.next = leaf(imageMapFileName(pageName(run, page + 1)));
        }
        writeImageMap(
            done.name, composed->page->width(), composed->page->height(),
            mapAreaLines(composed->placed, imageMapFileName(done.name), run.look.mapLinks), links);
        const Raster& full = *composed->page;
        const SizePair size = thumbnailSize(full.width(), full.height(), kThumbnailPixelWidth);
        if (size.width == full.width()) {
            savePictureOrFail(thumbnailName(run, page), full, run.screen);
        } else {
            const auto thumbnail = ResizeBitmap(std::make_unique<Raster>(full), size.width,
                                                size.height, filterIndex("Lanczos3"));
            savePictureOrFail(thumbnailName(run, page), *thumbnail, run.screen);
        }
    }
    return done;
}

// The index of the whole run, whichever pages this process composed: every part of a run shared
// between machines writes the same one.
void writeIndex(const PageRun& run) {
    RunIndex index;
    index.title = run.title;
    index.photos = static_cast<std::int64_t>(run.files.size());
    const std::vector<DateTaken> taken = run.order == SortOrder::DateTaken
                                             ? run.sortDates
                                             : fileDates(run.files, SortOrder::DateTaken, run.jobs);
    // The days the photographs were taken: a file's time is no such day.
    index.dates = dateRangeOf(taken, false);
    const SizePair shown =
        thumbnailSize(run.layout.PageWidthPx, run.layout.PageHeightPx, kThumbnailShownWidth);
    index.thumbnailWidth = shown.width;
    index.thumbnailHeight = shown.height;
    const bool byDate = !run.sortDates.empty();
    const int pages = runPageCount(run.layout, run.files.size());
    for (int page = 1; page <= pages; ++page) {
        const auto first = static_cast<std::size_t>(firstPhotoOn(run, page));
        const auto last = static_cast<std::size_t>(first + photosOn(run, page) - 1);
        std::string range;
        if (byDate) {
            // Told by its capture times; a page with none by its files' times, marked as such.
            const auto dates = std::span(run.sortDates).subspan(first, last + 1 - first);
            range = dateRangeOf(dates, true);
            if (range.empty()) {
                range = dateRangeOf(dates, true, true) + " (file)";
            }
        } else {
            range = leaf(run.files[first]);
        }
        if (!byDate && last != first) {
            range += " \u2013 " + leaf(run.files[last]);
        }
        index.pages.push_back({.map = leaf(imageMapFileName(pageName(run, page))),
                               .thumbnail = leaf(thumbnailName(run, page)),
                               .page = leaf(pageName(run, page)),
                               .range = std::move(range),
                               .photos = photosOn(run, page)});
    }
    const std::string text = runIndexText(index);
    SafeFile file{std::filesystem::path(run.index)};
    file.write(text.data(), text.size());
    file.commit();
}

std::string duration(double seconds) {
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

// One line of progress: updated in place on a terminal, one line a page elsewhere.
class Progress {
public:
    Progress(std::FILE* out, bool quiet, int pages, std::int64_t photos)
        : m_out(out),
          m_quiet(quiet),
          m_terminal(::isatty(::fileno(out)) != 0),
          m_pages(pages),
          m_photos(photos),
          m_start(std::chrono::steady_clock::now()) {}
    ~Progress() {
        if (m_shown) {
            printText(m_out, kClearLine, "", "");
        }
    }

    // One line each, whatever the text holds.
    void message(const std::string& text) {
        printText(m_out, m_shown ? kClearLine : "", "quorlen-cli: " + text, "\n");
        m_shown = false;
        if (m_terminal) {
            show();  // the progress line again, under the message
        }
    }
    void pageDone(std::int64_t photos) {
        ++m_pagesDone;
        m_photosDone += photos;
        show();
    }

private:
    // Back to the start of the line, and the line cleared.
    static constexpr std::string_view kClearLine = "\r\033[K";

    // On a terminal the one line, redrawn in place; elsewhere a line of its own.
    void show() {
        if (m_quiet || m_pagesDone == 0) {
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        const double rate = seconds > 0 ? static_cast<double>(m_photosDone) / seconds : 0;
        const double left = rate > 0 ? static_cast<double>(m_photos - m_photosDone) / rate : 0;
        char rateText[32];
        std::snprintf(rateText, sizeof rateText, "%.1f", rate);
        printText(m_out, m_terminal ? kClearLine : "",
                  "quorlen-cli: " + std::to_string(m_pagesDone) + "/" + std::to_string(m_pages) +
                      " pages, " + rateText + " photographs/s, " + duration(left) + " left",
                  m_terminal ? "" : "\n");
        std::fflush(m_out);
        m_shown = m_terminal;
    }

    std::FILE* m_out;
    bool m_quiet;
    bool m_terminal;
    int m_pages;
    std::int64_t m_photos;
    std::chrono::steady_clock::time_point m_start;
    int m_pagesDone = 0;
    std::int64_t m_photosDone = 0;
    bool m_shown = false;
};

// Page numbers in rising order as "1, 3-5".
std::string pageRanges(const std::vector<int>& pages) {
    std::string text;
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t last = i;
        while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1) {
            ++last;
        }
        text += (text.empty() ? "" : ", ") + std::to_string(pages[i]);
        if (last > i) {
            text += "-" + std::to_string(pages[last]);
        }
        i = last + 1;
    }
    return text;
}

}  // namespace

std::string messageOnOneLine(std::string message, std::string_view fileName) {
    if (!fileName.empty() && message.starts_with(fileName) &&
        message.compare(fileName.size(), 1, "\n") == 0) {
        message.replace(fileName.size(), 1, ": ");
    }
    return message;
}

std::string chooseRunIndex(const std::string& stem, std::FILE* messages) {
    const std::filesystem::path shared =
        std::filesystem::path(stem).parent_path() / kSharedIndexName;
    // Whatever is there, a dangling link included, is left alone unless a run wrote it.
    const auto foreign = [](const std::filesystem::path& path) {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(path, error)) &&
               !isRunIndex(path);
    };
    if (!foreign(shared)) {
        return shared.string();
    }
    const std::string own = stem + "-" + kSharedIndexName;
    if (foreign(own)) {
        throw Error(shared.string() + " and " + own +
                    " are not a run's index and are left alone: -o needs another name or folder");
    }
    printText(messages, "quorlen-cli: " + shared.string() +
                            " is not a run's index and is left alone; the run's index is " + own);
    return own;
}

void checkPageTargets(const PageRun& run) {
    if (run.pdf) {
        checkSaveTarget(run.stem + run.extension);
        return;
    }
    for (int page = run.firstPage; page <= run.lastPage; ++page) {
        checkSaveTarget(pageName(run, page));
        if (run.map) {
            checkSaveTarget(imageMapFileName(pageName(run, page)));
            checkSaveTarget(thumbnailName(run, page));
        }
    }
    if (run.map) {
        checkSaveTarget(run.index);
    }
}

int composePages(const PageRun& run, std::FILE* messages) {
    const int pages = run.lastPage - run.firstPage + 1;
    // Several pages at once when there are several, each decoding its photographs ahead on the
    // processors they share: a page that is done, or a short last page, leaves its processors
    // to the others instead of idle.
    const int inFlight = std::clamp(run.jobs, 1, std::max(1, pages));
    const int photoJobs = run.jobs;
    std::int64_t photos = 0;
    for (int page = run.firstPage; page <= run.lastPage; ++page) {
        photos += photosOn(run, page);
    }
    Progress progress(messages, run.quiet, pages, photos);
    std::optional<PdfDocument> pdf;
    if (run.pdf) {
        pdf.emplace(std::filesystem::path(run.stem + run.extension), run.title);
    }
    // The fonts are loaded on one of the processors while the first pages prepare their
    // photographs, instead of by every page at once as it begins.
    std::future<void> fonts;
    if (inFlight > 1) {
        fonts = std::async(std::launch::async, [&run, slot = ProcessorSlot()]() mutable {
            const ProcessorSlot processor = std::move(slot);  // given back when they are loaded
            loadPageFonts(run.layout, run.look);
        });
    }
    int failed = 0;
    std::deque<std::pair<int, std::future<PageDone>>> running;
    int next = run.firstPage;
    // After the first page that fails no page is started; those under way are finished, and
    // every page written is named.
    std::vector<int> notWritten;
    while ((notWritten.empty() && next <= run.lastPage) || !running.empty()) {
        while (notWritten.empty() && static_cast<int>(running.size()) < inFlight &&
               next <= run.lastPage) {
            running.emplace_back(
                next, std::async(std::launch::async, composeOne, std::cref(run), next, photoJobs));
            ++next;
        }
        const int page = running.front().first;
        std::future<PageDone> result = std::move(running.front().second);
        running.pop_front();
        try {
            PageDone done = result.get();
            for (const std::string& message : done.messages) {
                progress.message(message);
            }
            failed += done.failed;
            if (pdf && notWritten.empty()) {
                addSheet(*pdf, done.sheet, paperPoints(run.look));
            } else if (!pdf) {
                printText(stdout, done.name);
                std::fflush(stdout);
            }
            progress.pageDone(photosOn(run, page));
        } catch (const std::exception& error) {
            progress.message(error.what());
            notWritten.push_back(page);
        }
    }
    if (!notWritten.empty()) {
        if (pdf) {
            throw Error("\"" + run.stem + run.extension + "\" was not written");
        }
        for (int page = next; page <= run.lastPage; ++page) {
            notWritten.push_back(page);
        }
        throw Error("Pages not written: " + pageRanges(notWritten));
    }
    if (pdf) {
        pdf->finish();
        printText(stdout, run.stem + run.extension);
    } else if (run.map) {
        writeIndex(run);
    }
    return failed;
}

}  // namespace quorlen::cli
