#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picturefiles/metadata.h"
#include "picturefiles/metadatacache.h"

namespace quorlen {

// Which photographs of a run are its picks: each kind of rule narrows the run, and the values of
// one kind are alternatives (red or green; either keyword).
struct PickFilter {
    std::optional<int> minRating;  // at least this many stars, 0 to 5; rejected ones never
    std::vector<ColourLabel> colourLabels;
    std::vector<std::string> keywords;  // letter case aside

    bool active() const { return minRating || !colourLabels.empty() || !keywords.empty(); }
    bool keeps(const PhotoMetadata& metadata) const;
    // The rules as the command line writes them: "--min-rating 3 --colour-label red,green".
    std::string described() const;
};

// What the rules keep of a list whose metadata was read (`read`, in the list's order), and the
// warnings of the reads that were first, in that order.
struct ChosenPicks {
    std::vector<std::string> kept;
    std::vector<std::string> warnings;
};
ChosenPicks choosePicks(const std::vector<std::string>& files,
                        const std::vector<MetadataCache::Read>& read, const PickFilter& picks);

// Colour labels named in a list ("red,green"); nothing when a name is none of the five.
std::optional<std::vector<ColourLabel>> colourLabelList(std::string_view text);

// The order a sort by rating gives: the highest rated first, then unrated and rated 0, then the
// rejected; ties keep their order.
std::vector<std::size_t> ratingOrder(const std::vector<std::optional<int>>& ratings);

}  // namespace quorlen
