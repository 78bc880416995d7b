#pragma once

// Planning a run: from the paths or the window's list to the photographs in the run's order,
// the layout, the title and the pages, before any page is composed.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "picturefiles/metadatacache.h"
#include "raster/screen.h"
#include "run/inputs.h"
#include "run/runobserver.h"
#include "run/runplan.h"
#include "sourcelist/picks.h"
#include "sourcelist/sorting.h"
#include "strip/layout.h"
#include "strip/stripsettings.h"

namespace quorlen {

struct RunRequest {
    std::vector<std::string> paths;  // files and folders as named (command line)
    bool listed = false;  // `paths` is the window's list: taken as it stands, nothing refused
    bool recursive = false;
    std::string output;  // files named as this run's pages or thumbnails are left out
    PickFilter picks;
    std::optional<SortOrder> sort;
    bool reverse = false;
    StripSettings settings;
    ScreenMetrics screen;
    std::string watermark;
    std::optional<std::pair<int, int>> pages;  // first and last, from 1; all when none
    int jobs = 1;
    std::shared_ptr<MetadataCache> metadata = std::make_shared<MetadataCache>();
    // The layout the window already calculated (and told) from its controls, so that its whole
    // runs give the pages its GO gives; calculated from the settings when none.
    std::optional<DerivedLayout> layout;
};

// The plan: photographs gathered (left-out paths told to `observer` as failures, in order, then
// the run's own pages left out as a note), picks (the metadata's warnings told as warnings),
// sort and reverse, layout (its messages told as notes), title and pages. Throws Error "No
// photographs found", the picks' "None of the N photographs is kept by ...", an unusable
// layout's message, and for pages outside the run the pages it has.
RunPlan planRun(const RunRequest& request, RunObserver& observer);

}  // namespace quorlen
