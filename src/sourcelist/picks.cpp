/*
 * Picks photographs by rating, colour label and keyword, working on metadata that was read
 * beforehand. choosePicks asks PickFilter::keeps about each file and gathers the reading warnings
 * along the way, while colourLabelList parses a comma-separated list into labels of the kind the
 * filter holds, and described writes a filter out as option text. ratingOrder stands apart from
 * the filter: it drops nothing and returns positions, not files.
 */
#include "sourcelist/picks.h"

#include <algorithm>
#include <numeric>

namespace quorlen {

// Each condition that is set must hold, while within the labels or the keywords one match is
// enough. An unrated photograph counts as 0, so a minimum of 0 keeps it; a negative rating fails
// whatever the minimum.
bool PickFilter::keeps(const PhotoMetadata& metadata) const {
    if (minRating) {
        const int rating = metadata.rating.value_or(0);
        if (rating < 0 || rating < *minRating) {
            return false;
        }
    }
    if (!colourLabels.empty() && std::ranges::none_of(colourLabels, [&](ColourLabel wanted) {
            return std::ranges::find(metadata.colourLabels, wanted) != metadata.colourLabels.end();
        })) {
        return false;
    }
    if (!keywords.empty() && std::ranges::none_of(keywords, [&](const std::string& wanted) {
            return hasKeyword(metadata, wanted);
        })) {
        return false;
    }
    return true;
}

std::string PickFilter::described() const {
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
    if (minRating) {
        add("--min-rating " + std::to_string(*minRating));
    }
    if (!colourLabels.empty()) {
        std::string names;
        for (const ColourLabel label : colourLabels) {
            if (!names.empty()) {
                names += ',';
            }
            names += colourLabelName(label);
        }
        add("--colour-label " + names);
    }
    // Labels share one option, joined by commas; each keyword gets an option of its own.
    for (const std::string& keyword : keywords) {
        add("--keyword " + keyword);
    }
    return text;
}

ChosenPicks choosePicks(const std::vector<std::string>& files,
                        const std::vector<MetadataCache::Read>& read, const PickFilter& picks) {
    ChosenPicks chosen;
    // The two lists run in parallel, read[i] belonging to files[i]; entries beyond the shorter one
    // are ignored.
    for (std::size_t i = 0; i < files.size() && i < read.size(); ++i) {
        if (read[i].first) {  // a photograph named twice is told of once
            chosen.warnings.insert(chosen.warnings.end(), read[i].metadata->warnings.begin(),
                                   read[i].metadata->warnings.end());
        }
        // Outside the test above, so a file named twice is kept twice.
        if (picks.keeps(*read[i].metadata)) {
            chosen.kept.push_back(files[i]);
        }
    }
    return chosen;
}

std::optional<std::vector<ColourLabel>> colourLabelList(std::string_view text) {
    std::vector<ColourLabel> labels;
    while (true) {
        const auto comma = text.find(',');
        const auto label = colourLabelNamed(text.substr(0, comma));
        if (!label) {
            return std::nullopt;
        }
        // A repeated label is dropped, leaving the order of first mention.
        if (std::ranges::find(labels, *label) == labels.end()) {
            labels.push_back(*label);
        }
        if (comma == std::string_view::npos) {
            return labels;
        }
        text.remove_prefix(comma + 1);
    }
}

// Positions from the highest rating down, equals in their given order thanks to the stable sort.
// Ratings 3, none, 5, 3 have the keys 3, 0, 5, 3 and give 2, 0, 3, 1.
std::vector<std::size_t> ratingOrder(const std::vector<std::optional<int>>& ratings) {
    std::vector<std::size_t> index(ratings.size());
    std::iota(index.begin(), index.end(), std::size_t{0});
    const auto key = [&ratings](std::size_t i) { return ratings[i].value_or(0); };
    std::stable_sort(index.begin(), index.end(),
                     [&](std::size_t a, std::size_t b) { return key(a) > key(b); });
    return index;
}

}  // namespace quorlen
