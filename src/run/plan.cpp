/*
 * Settles everything about a run before a page is composed: which photographs, in what order, on
 * which layout and which pages. planRun gathers or accepts the files, applies the picks, sorts,
 * reverses, lays out and checks the page range, in that order, since each step works on the result
 * of the one before. One metadata cache serves the picks and the name or rating sort. The observer
 * hears of failures, notes and warnings along the way, while anything that leaves no run to make
 * is thrown as an Error.
 */
#include "run/plan.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "compose/composer.h"
#include "raster/error.h"
#include "strip/layout.h"

namespace quorlen {
namespace {

// The photographs the picks keep. Their metadata is read here, once, into the run's cache, so
// that its warnings are told once however often the sort and the labels read it again.
std::vector<std::string> picked(std::vector<std::string> files, const RunRequest& request,
                                MetadataCache& metadata, int jobs, RunObserver& observer) {
    // Kept for the refusal, which is worded differently for a single photograph than for several.
    const std::size_t found = files.size();
    ChosenPicks chosen = choosePicks(files, metadata.getAll(files, jobs), request.picks);
    for (const std::string& warning : chosen.warnings) {
        observer.warning(warning);
    }
    if (chosen.kept.empty()) {
        throw Error((found == 1 ? std::string("The photograph is not")
                                : "None of the " + std::to_string(found) + " photographs is") +
                    " kept by " + request.picks.described());
    }
    return std::move(chosen.kept);
}

// The layout of `files` photographs in the request's settings; its messages are told as notes.
// Throws an unusable layout's refusal.
DerivedLayout calculatedLayout(const RunRequest& request, std::size_t files,
                               RunObserver& observer) {
    // Limited to the largest 32-bit value, as a plain cast of a larger count would give a wrong
    // number.
    const auto count = static_cast<std::int32_t>(
        std::min<std::size_t>(files, std::numeric_limits<std::int32_t>::max()));
    LayoutResult layout =
        SpinEdit1Change(withStartingCell(request.settings.layoutInput(count, request.screen)));
    if (!layout.derived.usable) {
        // A refused layout has one message, which is the refusal.
        if (layout.messages.empty()) {
            throw Error("These settings give no page that can be composed");
        }
        // The last message becomes the refusal and the earlier ones are told first as notes: of A,
        // B and C, A and B are noted and C is thrown.
        std::string refusal = std::move(layout.messages.back());
        layout.messages.pop_back();
        for (const std::string& message : layout.messages) {
            observer.note(message);
        }
        throw Error(refusal);
    }
    for (const std::string& message : layout.messages) {
        observer.note(message);
    }
    return layout.derived;
}

}  // namespace

RunPlan planRun(const RunRequest& request, RunObserver& observer) {
    RunPlan plan;
    plan.jobs = std::max(1, request.jobs);
    // A cache handed in by the caller is shared, so what it already holds can serve this run;
    // otherwise the plan gets its own.
    plan.metadata = request.metadata ? request.metadata : std::make_shared<MetadataCache>();
    std::vector<std::string> files;
    if (request.listed) {
        // Listed paths are taken as they stand: no folder is opened, no file is checked, and
        // leftOut and refused keep their initial values.
        files = request.paths;
    } else {
        GatheredPhotographs gathered =
            gatherPhotographs(request.paths, request.output, request.recursive);
        // Told before the check for an empty list below, so that the user learns why each path was
        // left out even when the run then stops.
        for (const PhotoFailure& failure : gathered.leftOut) {
            observer.failure(failure);
        }
        if (!gathered.ownOutputs.empty()) {
            observer.note(gathered.ownOutputs);
        }
        files = std::move(gathered.photographs);
        plan.leftOut = std::move(gathered.leftOut);
        plan.refused = gathered.refused;
    }
    if (files.empty()) {
        throw Error("No photographs found");
    }
    // Counted before the picks, so it can exceed the number of files in the plan.
    plan.found = files.size();
    // A rating sort comes through here even without active picks, so that the metadata is in the
    // cache and its warnings are told before the sort needs it.
    if (request.picks.active() || request.sort == SortOrder::Rating) {
        files = picked(std::move(files), request, *plan.metadata, plan.jobs, observer);
    }
    // Without a sort order neither branch is taken and the files keep the order they came in.
    if (request.sort == SortOrder::Name || request.sort == SortOrder::Rating) {
        files =
            sortedFiles(std::move(files), *request.sort, plan.jobs, nullptr, plan.metadata.get());
    } else if (request.sort) {
        // A run sorted by a date keeps the dates: the index tells its pages by them.
        DatedFiles sorted = sortedByDate(std::move(files), *request.sort, plan.jobs);
        files = std::move(sorted.files);
        plan.sortDates = std::move(sorted.dates);
    }
    if (request.reverse) {
        std::reverse(files.begin(), files.end());
        // Reversed together with the files, so that each date stays at its file's index. Without a
        // date sort the list is empty and this does nothing.
        std::reverse(plan.sortDates.begin(), plan.sortDates.end());
    }
    plan.order = request.sort;

    if (request.layout) {
        // A layout given with the request is used as it is, with no calculation and so no notes or
        // refusal.
        plan.layout = *request.layout;
    } else {
        // The count is that of the photographs left after the picks, not of those found.
        plan.layout = calculatedLayout(request, files.size(), observer);
    }
    plan.look = PageLook{request.settings};
    // Must come before the files are moved into the plan, as the title is made from them.
    plan.title = runTitle(request.settings, files);
    plan.files = std::move(files);
    plan.watermark = request.watermark;
    plan.screen = request.screen;
    if (plan.look.arrangement != PageArrangement::Grid) {
        plan.arrangement = std::make_shared<const RunArrangement>(
            runArrangement(plan.layout, plan.look, plan.files));
    }

    // Asked for only now, when the plan holds its layout, look, files and any arrangement.
    const int pages = plan.pageCount();
    plan.firstPage = 1;
    plan.lastPage = pages;
    if (request.pages) {
        const auto [first, last] = *request.pages;
        // Pages count from 1 and both ends are included. In a run of 12, 3 to 5 and 12 to 12 pass,
        // while 0 to 5, 5 to 3 and 10 to 13 are refused, not cut to fit.
        if (first < 1 || last < first || last > pages) {
            throw Error("Pages " + std::to_string(first) + " to " + std::to_string(last) +
                        " are not in this run of " + std::to_string(pages) +
                        (pages == 1 ? " page" : " pages"));
        }
        plan.firstPage = first;
        plan.lastPage = last;
    }
    return plan;
}

}  // namespace quorlen
