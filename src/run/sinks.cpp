/*
 * Turns composed pages into what a run leaves behind: picture files with optional maps, thumbnails
 * and an index, one PDF, or printed sheets. Each kind of output is a RunSink. Page files are
 * finished on the page's own thread, while the PDF and the printer need page order, so their
 * take() parks the result in a locked Handover and place() fetches it on the run's thread. The
 * functions at the end check the output name, choose an index file that overwrites nothing
 * foreign, and pick the sink; checkRunOutput has to come before runOutputSink, which reads its
 * result.
 */
#include "run/sinks.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "picturefiles/bytesink.h"
#include "picturefiles/imagemap.h"
#include "picturefiles/pdfdocument.h"
#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"
#include "picturefiles/save2file.h"
#include "picturefiles/writers/writers.h"
#include "raster/error.h"
#include "raster/geometry.h"
#include "raster/resample.h"
#include "sourcelist/sorting.h"
#include "strip/layout.h"
#include "strip/papers.h"
#include "strip/settings.h"
#include "strip/units.h"

namespace quorlen {
namespace {

// The index shows the thumbnails at most this wide, in CSS pixels; their files hold twice the
// pixels where the page has them, for high-density screens.
constexpr std::int32_t kThumbnailShownWidth = 560;
constexpr std::int32_t kThumbnailPixelWidth = 2 * kThumbnailShownWidth;
constexpr const char* kSharedIndexName = "index.html";

// The maps and the index link by bare file name, so their links hold as long as the run's files
// stay together in one folder.
std::string leaf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// A page of `width` x `height` pixels scaled to at most `most` pixels wide, never enlarged.
SizePair thumbnailSize(std::int32_t width, std::int32_t height, std::int32_t most) {
    // The upper bound is the page's own width, which is what keeps a narrow page from being
    // enlarged; a width of zero still gives 1.
    const std::int32_t scaledWidth = std::clamp(most, 1, std::max(1, width));
    // The product is taken in 64 bits because height times width can pass 32, and half the width
    // is added to round to nearest. A 3000 x 2000 page at most 1120 wide gives (2240000 + 1500) /
    // 3000 = 747 pixels of height, and a very flat page still gets 1.
    const auto scaledHeight = static_cast<std::int32_t>(std::max<std::int64_t>(
        1, (std::int64_t{height} * scaledWidth + width / 2) / std::max(1, width)));
    return {scaledWidth, scaledHeight};
}

// Finishes each page inside take(), on the page's thread. That needs no lock, because the members
// are const and each page has file names of its own; nothing depends on page order, so place() is
// not overridden.
class PageFilesSink final : public RunSink {
public:
    PageFilesSink(std::string stem, std::string extension, bool maps, std::string index)
        : m_stem(std::move(stem)),
          m_extension(std::move(extension)),
          m_maps(maps),
          m_index(std::move(index)) {}

    void check(const RunPlan& plan) override {
        // Tests the same names that take() and finish() will write, so a blocked target ends the
        // run before any page is composed. A name added there has to be added here as well.
        for (int page = plan.firstPage; page <= plan.lastPage; ++page) {
            checkSaveTarget(pageName(page));
            if (m_maps) {
                checkSaveTarget(imageMapFileName(pageName(page)));
                checkSaveTarget(thumbnailFileName(m_stem, page));
            }
        }
        if (m_maps) {
            checkSaveTarget(m_index);
        }
    }

    std::vector<std::string> take(const RunPlan& plan, int page, ComposedPage& composed) override {
        std::vector<std::string> written{pageName(page)};
        const Raster& full = *composed.page;
        savePictureOrFail(written.front(), full, plan.screen, plan.look.resolution);
        if (!m_maps) {
            return written;
        }
        // The neighbours are judged by the whole run, not by the pages asked for: when pages 4 to
        // 6 of 10 are composed, page 4 still links back to 3 and page 6 on to 7.
        MapLinks links;
        links.index = leaf(m_index);
        if (page > 1) {
            links.previous = leaf(imageMapFileName(pageName(page - 1)));
        }
        if (page < plan.pageCount()) {
            links.next = leaf(imageMapFileName(pageName(page + 1)));
        }
        const std::string map = imageMapFileName(written.front());
        written.push_back(writeImageMap(written.front(), full.width(), full.height(),
                                        mapAreaLines(composed.placed, map, plan.look.mapLinks),
                                        links));
        const SizePair size = thumbnailSize(full.width(), full.height(), kThumbnailPixelWidth);
        const std::string thumbnail = thumbnailFileName(m_stem, page);
        // An equal width means the page already fits the limit and is saved unscaled. Otherwise
        // the raster is given away below, and `full` must not be used after that, which is why the
        // page and its map are written first.
        if (size.width == full.width()) {
            savePictureOrFail(thumbnail, full, plan.screen);
        } else {
            // The page is written: it becomes its thumbnail rather than be copied.
            const auto small = ResizeBitmap(std::move(composed.page), size.width, size.height,
                                            filterIndex("Lanczos3"));
            savePictureOrFail(thumbnail, *small, plan.screen);
        }
        written.push_back(thumbnail);
        return written;
    }

    // The index of the whole run, whichever pages this process composed: every part of a run
    // shared between machines writes the same one.
    std::vector<std::string> finish(const RunPlan& plan) override {
        if (!m_maps) {
            return {};
        }
        RunIndex index;
        index.title = plan.title;
        index.photos = static_cast<std::int64_t>(plan.files.size());
        // A run sorted by capture time already holds these dates; for another order they are
        // gathered from the files now.
        const std::vector<DateTaken> taken =
            plan.order == SortOrder::DateTaken
                ? plan.sortDates
                : fileDates(plan.files, SortOrder::DateTaken, plan.jobs);
        // The days the photographs were taken: a file's time is no such day.
        index.dates = dateRangeOf(taken, false);
        // Taken from the layout rather than from a raster, since the index also lists pages this
        // process may not have composed; all its thumbnails share this one shown size.
        const SizePair shown =
            thumbnailSize(plan.layout.PageWidthPx, plan.layout.PageHeightPx, kThumbnailShownWidth);
        index.thumbnailWidth = shown.width;
        index.thumbnailHeight = shown.height;
        // True for any order that left dates in the plan, not just for capture time; without dates
        // the pages are told by file names.
        const bool byDate = !plan.sortDates.empty();
        for (int page = 1; page <= plan.pageCount(); ++page) {
            // Both are places in plan.files, `last` included: with 12 photographs a page and 30 in
            // the run, page 3 goes from 24 to 29. This relies on a page holding at least one
            // photograph.
            const auto first = static_cast<std::size_t>(plan.firstPhotoOn(page));
            const auto last = static_cast<std::size_t>(first + plan.photosOn(page) - 1);
            std::string range;
            if (byDate) {
                // Told by its capture times; a page with none by its files' times, marked as such.
                const auto dates = std::span(plan.sortDates).subspan(first, last + 1 - first);
                range = dateRangeOf(dates, true);
                if (range.empty()) {
                    range = dateRangeOf(dates, true, true) + " (file)";
                }
            } else {
                range = leaf(plan.files[first]);
            }
            // A page with a single photograph shows its name once instead of a range from it to
            // itself.
            if (!byDate && last != first) {
                range += " \u2013 " + leaf(plan.files[last]);
            }
            index.pages.push_back({.map = leaf(imageMapFileName(pageName(page))),
                                   .thumbnail = leaf(thumbnailFileName(m_stem, page)),
                                   .page = leaf(pageName(page)),
                                   .range = std::move(range),
                                   .photos = plan.photosOn(page)});
        }
        const std::string text = runIndexText(index);
        SafeFile file{std::filesystem::path(m_index)};
        file.write(text.data(), text.size());
        file.commit();
        return {m_index};
    }

private:
    std::string pageName(int page) const { return pageFileName(m_stem, m_extension, page); }

    const std::string m_stem;
    const std::string m_extension;
    const bool m_maps;
    const std::string m_index;
};

// A composed page ready for the PDF: its JPEG data, encoded at the page's resolution, and the
// links over its photographs.
struct Sheet {
    std::vector<std::uint8_t> jpeg;
    std::int32_t width = 0, height = 0;
    // Zero when the page has no print resolution; addSheet then falls back to the screen's.
    std::int32_t resolution = 0;
    std::vector<PdfLink> links;
};

// A link over every photograph placed: its file's address, or its path relative to the PDF's
// folder.
std::vector<PdfLink> photoLinks(const std::vector<PlacedPhoto>& placed,
                                const std::filesystem::path& pdfFile, bool relative) {
    // Both paths are made absolute and normalized because lexically_relative compares their parts
    // without looking at the disk. For a PDF in /a/out, the photograph /a/in/p.jpg becomes
    // "../in/p.jpg".
    const std::filesystem::path folder =
        std::filesystem::absolute(pdfFile).lexically_normal().parent_path();
    std::vector<PdfLink> links;
    for (const PlacedPhoto& photo : placed) {
        // Just one of the two empty fields, the address or the relative path, is filled below.
        PdfLink link{photo.left, photo.top, photo.right, photo.bottom, {}, {}};
        if (relative) {
            // A path, not an address: PDF resolves a file's path against the document's folder.
            link.relativeFile = std::filesystem::absolute(photo.path)
                                    .lexically_normal()
                                    .lexically_relative(folder)
                                    .generic_string();
        } else {
            link.uri = fileUri(photo.path);
        }
        links.push_back(std::move(link));
    }
    return links;
}

// Runs on the page's thread, so pages are encoded side by side and what waits for its turn is JPEG
// data instead of a full raster.
Sheet sheetOf(const ComposedPage& page, const std::filesystem::path& pdfFile, bool relativeLinks) {
    Sheet sheet;
    MemorySink jpeg;
    writeJpeg(*page.page, jpeg, page.resolution);
    sheet.jpeg = std::move(jpeg.bytes);
    sheet.width = page.page->width();
    sheet.height = page.page->height();
    sheet.resolution = page.resolution;
    sheet.links = photoLinks(page.placed, pdfFile, relativeLinks);
    return sheet;
}

// On the paper's size or, for a page of pixels, on its pixels at the resolution (96 for the
// screen's).
void addSheet(PdfDocument& pdf, const Sheet& sheet, PaperPoints paper) {
    // Points for one pixel, at 72 points to the inch: a sheet 3000 pixels wide at 300 per inch
    // comes to 720 points.
    const double points = 72.0 / (sheet.resolution > 0 ? sheet.resolution : kScreenPixelsPerInch);
    const bool onPaper = paper.width > 0 && paper.height > 0;
    pdf.addPage(sheet.jpeg, sheet.width, sheet.height, onPaper ? paper.width : sheet.width * points,
                onPaper ? paper.height : sheet.height * points, sheet.links);
}

// What the pages' threads hand over, kept until the run's thread places it in page order.
template <typename Kept>
class Handover {
public:
    void put(int page, Kept kept) {
        const std::lock_guard lock(m_mutex);
        m_kept.insert_or_assign(page, std::move(kept));
    }
    // Hands a page out once and forgets it, which frees the map's share of the memory; asking
    // again, or for a page never put, throws.
    Kept take(int page) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_kept.find(page);
        if (found == m_kept.end()) {
            throw Error("Page " + std::to_string(page) + " was not composed");
        }
        Kept kept = std::move(found->second);
        m_kept.erase(found);
        return kept;
    }
    void clear() {
        const std::lock_guard lock(m_mutex);
        m_kept.clear();
    }

private:
    std::mutex m_mutex;
    // Stays small, because runPages has no more pages started and not yet placed than it runs side
    // by side.
    std::map<int, Kept> m_kept;
};

// Splits the work by thread: take() touches only m_sheets, which locks itself, while the document
// is opened, filled and closed on the run's thread.
class PdfSink final : public RunSink {
public:
    explicit PdfSink(std::filesystem::path file) : m_file(std::move(file)) {}

    void check(const RunPlan&) override { checkSaveTarget(m_file); }
    void start(const RunPlan& plan) override { m_pdf.emplace(m_file, plan.title); }
    // The page is encoded on its own thread; the document takes it in order.
    std::vector<std::string> take(const RunPlan& plan, int page, ComposedPage& composed) override {
        m_sheets.put(page, sheetOf(composed, m_file, plan.look.relativeLinks));
        return {};
    }
    void place(const RunPlan& plan, int page) override {
        addSheet(document(), m_sheets.take(page), paperPoints(plan.look));
    }
    std::vector<std::string> finish(const RunPlan&) override {
        document().finish();
        m_pdf.reset();
        return {m_file.string()};
    }
    // The document's temporary goes with it.
    void abandon() override {
        m_pdf.reset();
        m_sheets.clear();
    }
    // The pages' numbers are not used: the PDF is one file, so a single failed page costs the
    // whole of it.
    std::string notWritten(const std::vector<int>&) const override {
        std::string text = "\"";
        text += m_file.string();
        text += "\" was not written";
        return text;
    }

private:
    // Throws when the document is asked for before start() or after finish() or abandon(), instead
    // of reading an empty optional.
    PdfDocument& document() {
        if (!m_pdf) {
            throw Error("\"" + m_file.string() + "\" is not open");
        }
        return *m_pdf;
    }

    const std::filesystem::path m_file;
    // Holds a value from start() until finish() or abandon(). It has no lock, so it must not be
    // touched from take().
    std::optional<PdfDocument> m_pdf;
    Handover<Sheet> m_sheets;
};

// Page threads only fill m_pages, and the printer is called from the run's thread alone. Waiting
// pages are whole rasters, so running many side by side costs memory.
class PrinterSink final : public RunSink {
public:
    explicit PrinterSink(PrintedPages& printer) : m_printer(printer) {}

    // The printer takes the page's own raster, not a copy: a page for print can be large.
    std::vector<std::string> take(const RunPlan&, int page, ComposedPage& composed) override {
        m_pages.put(page, std::move(composed.page));
        return {};
    }
    // The raster taken here is a temporary that is freed as soon as printPage returns.
    void place(const RunPlan&, int page) override { m_printer.printPage(*m_pages.take(page)); }
    std::vector<std::string> finish(const RunPlan&) override {
        m_printer.finish();
        return {};
    }
    void abandon() override {
        m_pages.clear();
        m_printer.abandon();
    }

private:
    // Not owned: the printer must outlive the sink.
    PrintedPages& m_printer;
    Handover<std::unique_ptr<Raster>> m_pages;
};

}  // namespace

// Numbers are not padded, so "sheets/strip" with ".jpg" gives "sheets/strip-3.jpg", and page 10
// sorts before page 2 by name.
std::string pageFileName(const std::string& stem, const std::string& extension, int page) {
    return stem + "-" + std::to_string(page) + extension;
}

// The extension is .jpg whatever the pages use, and ".thumb" keeps the name apart from a JPEG
// page's: "strip-3.thumb.jpg" beside "strip-3.jpg".
std::string thumbnailFileName(const std::string& stem, int page) {
    return stem + "-" + std::to_string(page) + ".thumb.jpg";
}

std::unique_ptr<RunSink> pageFilesSink(std::string stem, std::string extension, bool maps,
                                       std::string index) {
    return std::make_unique<PageFilesSink>(std::move(stem), std::move(extension), maps,
                                           std::move(index));
}

std::unique_ptr<RunSink> pdfSink(std::filesystem::path file) {
    return std::make_unique<PdfSink>(std::move(file));
}

std::unique_ptr<RunSink> printerSink(PrintedPages& printer) {
    return std::make_unique<PrinterSink>(printer);
}

// Prefers one index for the folder, then one named after the stem, and throws when both names are
// taken by something else. An index that an earlier run wrote counts as free, so the new run
// replaces it.
std::string chooseRunIndex(const std::string& stem, RunObserver& observer) {
    const std::filesystem::path shared =
        std::filesystem::path(stem).parent_path() / kSharedIndexName;
    // Whatever is there, a dangling link included, is left alone unless a run wrote it.
    const auto foreign = [](const std::filesystem::path& path) {
        // The overload with an error code keeps a missing path from throwing; a path where nothing
        // exists is free to use.
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(path, error)) &&
               !isRunIndex(path);
    };
    if (!foreign(shared)) {
        return shared.string();
    }
    // For the stem "sheets/strip" this is "sheets/strip-index.html", where the shared one is
    // "sheets/index.html".
    const std::string own = stem + "-" + kSharedIndexName;
    if (foreign(own)) {
        throw Error(shared.string() + " and " + own +
                    " are not a run's index and are left alone: -o needs another name or folder");
    }
    observer.note(shared.string() + " is not a run's index and is left alone; the run's index is " +
                  own);
    return own;
}

// Gives the paper's size in points, so 210 mm comes to about 595.3. A page of pixels has no paper
// and gets the empty size, which tells addSheet to work from the pixels instead.
PaperPoints paperPoints(const StripSettings& settings) {
    constexpr double kPointsPerMm = 72.0 / 25.4;
    switch (settings.mode) {
        case PageMode::A4Landscape:
            return {kA4LongMm * kPointsPerMm, kA4ShortMm * kPointsPerMm};
        case PageMode::A4Portrait:
            return {kA4ShortMm * kPointsPerMm, kA4LongMm * kPointsPerMm};
        case PageMode::Custom:
            // A paper known by name brings its own points; any other is converted from the
            // millimetres set.
            if (const auto paper = namedPaperSize(settings.paper, settings.customWidthMm,
                                                  settings.customHeightMm)) {
                return {paper->widthPoints(), paper->heightPoints()};
            }
            return {settings.customWidthMm * kPointsPerMm, settings.customHeightMm * kPointsPerMm};
        case PageMode::Single:
            break;
    }
    return {};
}

}  // namespace quorlen

namespace quorlen {

// Splits the name and refuses what cannot be written before any page is composed:
// "sheets/strip.jpg" gives the stem "sheets/strip" and the extension ".jpg". The index is left for
// runOutputSink to fill.
RunOutput checkRunOutput(const std::string& output, const DerivedLayout& layout) {
    RunOutput checked;
    checked.extension = fileExtension(output);
    checked.stem = output.substr(0, output.size() - checked.extension.size());
    // Compared in lower case so that ".PDF" counts too; the extension itself keeps its case for
    // the page names.
    checked.pdf = asciiLower(checked.extension) == ".pdf";
    if (output.ends_with('/') || checked.extension.empty()) {
        throw Error(
            "-o needs a file name with a picture extension, such as sheets/strip.jpg or "
            "sheets/strip.pdf, not \"" +
            output + "\"");
    }
    // PDF is let through here because it has a sink of its own and needs no picture writer.
    if (!checked.pdf && findPictureWriter(checked.extension) == nullptr) {
        throw Error(unknownExtensionMessage(output));
    }
    checkWritableSize(checked.extension, layout.PageWidthPx, layout.PageHeightPx);
    return checked;
}

// Expects `checked` as checkRunOutput made it from the same output, and stores the chosen index in
// it for the caller. For a PDF `maps` has no effect and the index is not set.
std::unique_ptr<RunSink> runOutputSink(const std::string& output, RunOutput& checked, bool maps,
                                       RunObserver& observer) {
    if (checked.pdf) {
        return pdfSink(output);
    }
    checked.index = maps ? chooseRunIndex(checked.stem, observer) : std::string();
    return pageFilesSink(checked.stem, checked.extension, maps, checked.index);
}

}  // namespace quorlen
