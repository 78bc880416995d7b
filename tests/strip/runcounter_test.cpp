/*
 * Exercises RunCounter, which holds the position of the first photograph of the next page. One set
 * of cases steps it by a fixed number of photographs a page, another by a list of page starts for
 * pages of unequal length. Each step is judged by the position afterwards and by the returned flag
 * that says whether it acted. The last tests cover the lower limit of the position and the label
 * made from it.
 */
#include "strip/runcounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorlen {
namespace {

enum class Step { Back, Forward, Restart };

struct CounterCase {
    const char* name;
    std::int32_t files, perPage, start;
    std::vector<Step> steps;
    std::vector<std::int32_t> expected;  // counter after each step
    std::vector<bool> acted;             // whether each step did anything
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// object's raw bytes.
void PrintTo(const CounterCase& c, std::ostream* os) {
    *os << c.name;
}

class RunCounterSteps : public testing::TestWithParam<CounterCase> {};

TEST_P(RunCounterSteps, MoveByWholePages) {
    const CounterCase& c = GetParam();
    RunCounter counter;
    counter.set(c.start);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        // The restart step takes no result from the counter, so it keeps this true and its case
        // expects true.
        bool acted = true;
        switch (c.steps[i]) {
            case Step::Back:
                acted = counter.pageBack(c.perPage);
                break;
            case Step::Forward:
                acted = counter.pageForward(c.files, c.perPage);
                break;
            case Step::Restart:
                counter.restart();
                break;
        }
        EXPECT_EQ(counter.next(), c.expected[i]) << "step " << i;
        EXPECT_EQ(acted, c.acted[i]) << "step " << i;
    }
}

using S = Step;
// Forward wraps to 0 once the sum reaches the file count: with 10 files, 5 + 5 = 10 wraps, while
// with 12 files 10 is still a page and 15 wraps. A position already past the end stays put. With 0
// a page the position does not move, yet the step reports that it acted.
INSTANTIATE_TEST_SUITE_P(
    Examples, RunCounterSteps,
    testing::Values(
        CounterCase{"EmptyListForwardDoesNothing", 0, 0, 0, {S::Forward}, {0}, {false}},
        CounterCase{
            "TenFilesWrapsAtTheEnd", 10, 5, 0, {S::Forward, S::Forward}, {5, 0}, {true, true}},
        CounterCase{"TwelveFiles",
                    12,
                    5,
                    0,
                    {S::Forward, S::Forward, S::Forward},
                    {5, 10, 0},
                    {true, true, true}},
        CounterCase{"BackAtZeroDoesNothing", 12, 5, 0, {S::Back}, {0}, {false}},
        CounterCase{"BackFromTen", 12, 5, 10, {S::Back, S::Back}, {5, 0}, {true, true}},
        CounterCase{
            "BackNeverGoesBelowTheFirstFile", 12, 5, 3, {S::Back, S::Back}, {0, 0}, {true, false}},
        CounterCase{"ForwardPastTheEndDoesNothing", 10, 5, 12, {S::Forward}, {12}, {false}},
        CounterCase{
            "NoImagesPerPageNeverLoops", 10, 0, 4, {S::Forward, S::Back}, {4, 4}, {true, true}},
        CounterCase{"Restart", 12, 5, 10, {S::Restart}, {0}, {true}}),
    [](const testing::TestParamInfo<CounterCase>& p) { return std::string(p.param.name); });

// Pages of different lengths, stepped by their first photographs.
TEST(RunCounter, StepsByThePagesStarts) {
    // With 12 files these starts make pages of 4, 5 and 3 photographs.
    const std::vector<std::size_t> starts{0, 4, 9};
    const struct {
        std::int32_t start;
        bool forward;
        std::int32_t expected;
        bool acted;
    } cases[] = {
        {0, true, 4, true},  {4, true, 9, true},    {9, true, 0, true},  // wraps after the last
        {6, true, 9, true},  {12, true, 12, false}, {9, false, 4, true},
        {6, false, 4, true},  // inside a page: back to its own start
        {4, false, 0, true}, {0, false, 0, false},
    };
    for (const auto& c : cases) {
        RunCounter counter;
        counter.set(c.start);
        // A position between starts moves to the nearest one in the direction asked: from 6,
        // forward gives 9 and back gives 4.
        const bool acted = c.forward ? counter.pageForward(12, starts) : counter.pageBack(starts);
        EXPECT_EQ(counter.next(), c.expected) << c.start << (c.forward ? " forward" : " back");
        EXPECT_EQ(acted, c.acted) << c.start << (c.forward ? " forward" : " back");
    }
}

TEST(RunCounter, NeverHoldsANegativePosition) {
    RunCounter counter;
    counter.set(-4);
    EXPECT_EQ(counter.next(), 0);
}

TEST(RunCounter, LabelIsOneBasedOverTheFileCount) {
    // The first number is the position plus one and is not held to the count, so an empty list
    // reads 1/0.
    EXPECT_EQ(counterLabel(0, 0), "File: 1/0");
    EXPECT_EQ(counterLabel(5, 10), "File: 6/10");
    EXPECT_EQ(counterLabel(0, 10), "File: 1/10");
}

}  // namespace
}  // namespace quorlen
