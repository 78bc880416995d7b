#pragma once

// The command line's run as the run layer makes it (run/run.h, run/sinks.h): its pages, maps,
// index or PDF, and its messages and progress printed as lines.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/composer.h"
#include "picturefiles/metadatacache.h"
#include "picturefiles/photograph.h"
#include "raster/screen.h"
#include "sourcelist/sorting.h"
#include "strip/layout.h"

namespace quorlen::cli {

struct PageRun {
    DerivedLayout layout;
    PageLook look;
    std::vector<std::string> files;
    std::string watermark;
    ScreenMetrics screen;
    std::string stem;       // page N is written as stem-N.extension
    std::string extension;  // with its dot
    bool map = false;       // image maps with links between pages, thumbnails and the index
    std::string index;      // with map: the index's path, as chooseRunIndex gives it
    // One PDF file (stem.pdf) holding every page, each at the paper's size, with a link on
    // every photograph: to its file, or relative to the PDF's folder (look.relativeLinks).
    bool pdf = false;
    std::string title;  // the index's heading
    // How the run was sorted, and when by a date, the files' dates in the run's order: the index
    // then tells the photographs on a page by their capture times instead of their names.
    std::optional<SortOrder> order;
    std::vector<DateTaken> sortDates;
    int jobs = 1;
    int firstPage = 1;  // the pages composed, counted from 1 as in the whole run
    int lastPage = 1;
    bool quiet = false;  // no progress
    // The photographs' metadata as choosing and sorting the run read it, for the labels.
    std::shared_ptr<MetadataCache> metadata = std::make_shared<MetadataCache>();
};

// A message that names a file above its text ("FILE\nTEXT", as messageNamingFile makes it) on
// one line, "FILE: TEXT"; any other message as it is.
std::string messageOnOneLine(std::string message, std::string_view fileName);

// Where the index of a run whose pages are stem-N.EXT goes: index.html beside them, unless a
// file of that name is there that no run wrote (a gallery page of one's own). That one is left
// alone, the index goes to stem-index.html, and `messages` is told in one line. Throws Error
// when that name too holds a file that no run wrote.
std::string chooseRunIndex(const std::string& stem, std::FILE* messages);

// Throws the Error that saving one of the run's files would meet first where it can be known
// before any page is composed (a folder or a device named like a page, a read-only page).
void checkPageTargets(const PageRun& run);

// Composes and writes the pages, printing each page's name (or the PDF's) on standard output and
// the messages and progress on `messages`. Returns how many photographs could not be read. When
// a page cannot be written no further page is started: the pages under way are finished and
// named, the error of each failed page goes to `messages`, and Error names the pages not written
// (or the PDF, which is then not written at all).
int composePages(const PageRun& run, std::FILE* messages);

}  // namespace quorlen::cli
