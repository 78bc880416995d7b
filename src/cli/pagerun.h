#pragma once

// Composing every page of a run (or a range of them) on several threads, each page written as
// a one-thread run would write it, with its messages in page order.

#include <cstdio>
#include <string>
#include <vector>

#include "compose/composer.h"
#include "raster/screen.h"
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
    bool map = false;       // image maps with links between pages, thumbnails and index.html
    // One PDF file (stem.pdf) holding every page, each at the paper's size, with a link on
    // every photograph: to its file, or relative to the PDF's folder (look.relativeLinks).
    bool pdf = false;
    std::string title;  // the index's heading
    int jobs = 1;
    int firstPage = 1;  // the pages composed, counted from 1 as in the whole run
    int lastPage = 1;
    bool quiet = false;  // no progress
};

// Composes and writes the pages, printing each page's name (or the PDF's) on standard output and
// the messages and progress on `messages`. Returns how many photographs could not be read; throws
// Error when a page cannot be written.
int composePages(const PageRun& run, std::FILE* messages);

}  // namespace quorlen::cli
