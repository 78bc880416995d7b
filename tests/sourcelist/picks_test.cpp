#include "sourcelist/picks.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

PhotoMetadata recorded(std::optional<int> rating, std::vector<ColourLabel> labels = {},
                       std::vector<std::string> keywords = {}) {
    PhotoMetadata m;
    m.rating = rating;
    m.colourLabels = std::move(labels);
    m.keywords = std::move(keywords);
    return m;
}

TEST(Picks, EachKindOfRuleNarrowsAndItsValuesAreAlternatives) {
    using L = ColourLabel;
    const PickFilter threeStars{.minRating = 3, .colourLabels = {}, .keywords = {}};
    const PickFilter notRejected{.minRating = 0, .colourLabels = {}, .keywords = {}};
    const PickFilter redOrGreen{
        .minRating = std::nullopt, .colourLabels = {L::Red, L::Green}, .keywords = {}};
    const PickFilter wedding{
        .minRating = std::nullopt, .colourLabels = {}, .keywords = {"Wedding", "party"}};
    const PickFilter all{.minRating = 2, .colourLabels = {L::Red}, .keywords = {"wedding"}};
    const struct {
        const PickFilter& filter;
        PhotoMetadata metadata;
        bool kept;
    } cases[] = {
        {threeStars, recorded(3), true},
        {threeStars, recorded(5), true},
        {threeStars, recorded(2), false},
        {threeStars, recorded(std::nullopt), false},  // unrated counts as 0
        {notRejected, recorded(std::nullopt), true},
        {notRejected, recorded(0), true},
        {notRejected, recorded(-1), false},
        {redOrGreen, recorded(std::nullopt, {L::Blue, L::Green}), true},
        {redOrGreen, recorded(5, {L::Blue}), false},
        {redOrGreen, recorded(5), false},
        {wedding, recorded(std::nullopt, {}, {"beach", "WEDDING"}), true},
        {wedding, recorded(std::nullopt, {}, {"Party"}), true},
        {wedding, recorded(std::nullopt, {}, {"weddings"}), false},
        {all, recorded(2, {L::Red}, {"wedding"}), true},
        {all, recorded(1, {L::Red}, {"wedding"}), false},
        {all, recorded(2, {L::Green}, {"wedding"}), false},
        {all, recorded(2, {L::Red}, {}), false},
        // A rejected photograph is no pick whatever else it has.
        {all, recorded(-1, {L::Red}, {"wedding"}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.filter.keeps(c.metadata), c.kept)
            << c.filter.described() << " on rating " << c.metadata.rating.value_or(99);
    }
    EXPECT_FALSE(PickFilter{}.active());
    EXPECT_TRUE(PickFilter{}.keeps(recorded(-1)));
    EXPECT_EQ(all.described(), "--min-rating 2 --colour-label red --keyword wedding");
}

TEST(Picks, KeywordsAreFlatWordsHierarchyLeavesOrPaths) {
    PhotoMetadata m;
    m.keywords = {"beach", "Anna"};
    m.hierarchicalKeywords = {"People|Family|Ben", "Places| Coast |North Sea"};
    const struct {
        const char* wanted;
        bool kept;
    } cases[] = {
        {"beach", true},
        {"BEN", true},                // a leaf, in any letter case
        {"north sea", true},          // levels are trimmed
        {"Family", false},            // a level above the leaf is no keyword of its own
        {"People|Family|Ben", true},  // the whole path
        {"people|family", true},      // the levels it begins with
        {"People", false},            // one level without a bar is a word
        {"People|", true},            // and with one, the levels a path begins with
        {"Places|Coast|North Sea", true},
        {"People|Fam", false},  // whole levels only
        {"Family|Ben", false},  // a path begins at the top
        {"People|Family|Ben|Jr", false},
        {"Places|Coast|", true},  // an empty level is none
        {"beach|sand", false},    // a path is never a flat keyword
        {"", false},
        {"|", false},
    };
    for (const auto& c : cases) {
        const PickFilter filter{
            .minRating = std::nullopt, .colourLabels = {}, .keywords = {c.wanted}};
        EXPECT_EQ(filter.keeps(m), c.kept) << c.wanted;
    }
}

TEST(Picks, ColourLabelListsAndTheRatingOrder) {
    using L = ColourLabel;
    EXPECT_EQ(colourLabelList("red,GREEN,red"), (std::vector<L>{L::Red, L::Green}));
    EXPECT_EQ(colourLabelList("purple"), std::vector<L>{L::Purple});
    EXPECT_EQ(colourLabelList("red,pink"), std::nullopt);
    EXPECT_EQ(colourLabelList(""), std::nullopt);
    EXPECT_EQ(colourLabelList("red,"), std::nullopt);
    // The best first, unrated with the zeros in their order, the rejected last.
    EXPECT_EQ(ratingOrder({2, std::nullopt, -1, 5, 0, 2, std::nullopt}),
              (std::vector<std::size_t>{3, 0, 5, 1, 4, 6, 2}));
}

}  // namespace
}  // namespace quorlen
