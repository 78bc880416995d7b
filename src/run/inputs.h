#pragma once

// What a run named by paths takes as its photographs: every photograph of the paths, with each
// path that gives none and the reason, and never the run's own pages.

#include <cstddef>
#include <string>
#include <vector>

#include "compose/composer.h"

namespace quorlen {

struct GatheredPhotographs {
    std::vector<std::string> photographs;
    // Every path that gave no photograph and every file a folder held that is no regular file,
    // in the order they were met, each as PhotoProblem::LeftOut with its reason.
    std::vector<PhotoFailure> leftOut;
    // Of `leftOut`, the paths named that gave none; a file that a folder held and that is no
    // regular file is passed over, not refused.
    std::size_t refused = 0;
    // The run's own pages and thumbnails left out, said in one line; empty when there were none.
    std::string ownOutputs;
};

// The photographs of `paths` in the order given (a folder's in name order, one level deep, or
// with `subfolders` theirs too at any depth, folder by folder). A path that is missing, cannot
// be read, is no photograph or a folder without any is left out with the reason (a folder whose
// subfolders hold some, with how many); files named as the pages or thumbnails that a run
// writing `output` makes are left out too.
GatheredPhotographs gatherPhotographs(const std::vector<std::string>& paths,
                                      const std::string& output, bool subfolders);

// Refuses, with an Error naming the file and the reason, a background picture that cannot be
// read, before anything is composed.
void checkBackgroundPicture(const std::string& fileName);

}  // namespace quorlen
