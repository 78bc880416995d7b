#pragma once

// A run as it will be composed: the photographs after inputs, recursion, picks and sort, the
// layout, the look and the pages asked for. The window and the command line both make one.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/composer.h"
#include "picturefiles/metadatacache.h"
#include "picturefiles/photograph.h"
#include "raster/screen.h"
#include "sourcelist/sorting.h"
#include "strip/layout.h"

namespace quorlen {

struct RunPlan {
    DerivedLayout layout;
    PageLook look;
    std::vector<std::string> files;  // the photographs, in the run's order
    std::string watermark;
    ScreenMetrics screen;
    std::string title;  // the index's heading, the PDF's and the printer's title
    // How the run was sorted and, for a date order, the files' dates in the run's order: the
    // index then tells its pages by their capture times.
    std::optional<SortOrder> order;
    std::vector<DateTaken> sortDates;
    int firstPage = 1;  // the pages composed, counted from 1 as in the whole run
    int lastPage = 0;
    int jobs = 1;  // the run's processors, shared by its pages and their photographs
    // Read once for the picks, the sort and the labels.
    std::shared_ptr<MetadataCache> metadata = std::make_shared<MetadataCache>();
    std::vector<PhotoFailure> leftOut;  // paths the run was given that gave no photograph
    std::size_t found = 0;              // photographs found, before the picks
    // Of `leftOut`, the paths named that gave none (the command line's status 3); a file that
    // a folder held and that is no regular file is only passed over.
    std::size_t refused = 0;

    // Which photographs each page holds, where the layout is not the square grid: worked out
    // once from the photographs' sizes, for every page and sink of the run.
    std::shared_ptr<const RunArrangement> arrangement;

    // Pages of the whole run.
    int pageCount() const {
        return arrangement ? arrangement->pageCount(files.size())
                           : runPageCount(layout, files.size());
    }
    // The place in `files` of the first photograph of page `page` (from 1).
    std::int64_t firstPhotoOn(int page) const {
        if (arrangement) {
            return static_cast<std::int64_t>(arrangement->firstOn(page - 1));
        }
        return std::int64_t{page - 1} * layout.ImagesPerPage;
    }
    // The photographs on page `page` (from 1).
    std::int64_t photosOn(int page) const {
        if (arrangement) {
            return static_cast<std::int64_t>(arrangement->countOn(page - 1, files.size()));
        }
        return std::clamp<std::int64_t>(
            static_cast<std::int64_t>(files.size()) - firstPhotoOn(page), 0, layout.ImagesPerPage);
    }
};

}  // namespace quorlen
