#pragma once

// What a run of the command line takes as its photographs: every photograph of the paths it was
// given, with each named path that gives none reported, and never the run's own pages.

#include <cstdio>
#include <string>
#include <vector>

namespace quorlen::cli {

struct RunInputs {
    std::vector<std::string> photographs;
    int refused = 0;  // named paths that gave no photograph, each reported with its reason
};

// The photographs of `paths` in the order given (a folder's in name order, one level deep, or
// with `subfolders` theirs too at any depth, folder by folder). A named path that is missing,
// cannot be read, is no photograph or a folder without any is reported on `messages` with the
// reason (a folder whose subfolders hold some, with how many); files named as the pages or
// thumbnails that a run writing `output` makes are left out, and said so once.
RunInputs gatherPhotographs(const std::vector<std::string>& paths, const std::string& output,
                            bool subfolders, std::FILE* messages);

// Refuses, with an Error naming the file and the reason, a background picture that cannot be
// read, before anything is composed.
void checkBackgroundPicture(const std::string& fileName);

}  // namespace quorlen::cli
