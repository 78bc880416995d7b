#pragma once

// Where a run's pages go: page files (with maps, thumbnails and an index), one PDF, the printer.

#include <filesystem>
#include <memory>
#include <string>

#include "raster/raster.h"
#include "run/run.h"
#include "run/runobserver.h"
#include "strip/layout.h"
#include "strip/stripsettings.h"

namespace quorlen {

// Page N of a run whose pages are stem-N.extension (extension with its dot), and its thumbnail
// stem-N.thumb.jpg; its map is imageMapFileName of the page's name.
std::string pageFileName(const std::string& stem, const std::string& extension, int page);
std::string thumbnailFileName(const std::string& stem, int page);

// Page N is written as stem-N.extension. With maps: stem-N.html beside it (links to previous,
// next, index), stem-N.thumb.jpg, and after the last page the index (its path as chooseRunIndex
// gives it), covering the whole run whichever pages were composed.
std::unique_ptr<RunSink> pageFilesSink(std::string stem, std::string extension, bool maps,
                                       std::string index);

// One PDF of every page (each on the paper's size, a page of pixels at its resolution), a link
// on every photograph: to its file, or relative to the PDF's folder (look.relativeLinks). Put in
// place only once complete; a run that ends early leaves neither it nor a temporary.
std::unique_ptr<RunSink> pdfSink(std::filesystem::path file);

// The printer: pages handed over in order, as rasters.
class PrintedPages {
public:
    virtual ~PrintedPages() = default;
    virtual void printPage(const Raster& page) = 0;  // on the run's thread, in order
    // After the last page.
    virtual void finish() {}
    // The run ended early: the pages handed over are all there will be.
    virtual void abandon() {}
};
std::unique_ptr<RunSink> printerSink(PrintedPages& printer);

// Where the index of a run whose pages are stem-N.EXT goes: index.html beside them unless a
// file there that no run wrote (left alone: stem-index.html, and `observer` told). Throws Error
// when that too holds a file no run wrote.
std::string chooseRunIndex(const std::string& stem, RunObserver& observer);

// Where a run written as `output` goes: its pages by the output's extension, or one PDF for
// ".pdf". Refuses, before any page is composed, a name without an extension, a folder's name, an
// extension that no writer takes and a page larger than its format holds.
struct RunOutput {
    bool pdf = false;
    std::string stem;       // page N is stem-N.extension
    std::string extension;  // with its dot
    std::string index;      // with maps, the index's path, once the sink is made
};
RunOutput checkRunOutput(const std::string& output, const DerivedLayout& layout);

// The sink for a checked output: the PDF, or the page files with maps, thumbnails and an index
// when `maps` asks for them (never beside a PDF), the index placed as chooseRunIndex says (and
// named in `checked.index`).
std::unique_ptr<RunSink> runOutputSink(const std::string& output, RunOutput& checked, bool maps,
                                       RunObserver& observer);

// The paper of a page of millimetres, in points (1/72 inch); zero for a page measured in
// pixels (single pages).
struct PaperPoints {
    double width = 0;
    double height = 0;
};
PaperPoints paperPoints(const StripSettings& settings);

}  // namespace quorlen
