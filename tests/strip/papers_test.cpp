#include "strip/papers.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

TEST(Papers, NamesGiveTheirSizesUprightOrTurned) {
    const struct {
        const char* name;
        std::optional<std::pair<std::int32_t, std::int32_t>> size;
    } cases[] = {
        {"a4", std::pair{210, 297}},
        {"a4-landscape", std::pair{297, 210}},
        {"a4-portrait", std::pair{210, 297}},
        {"letter", std::pair{216, 279}},
        {"4x6in-landscape", std::pair{152, 102}},
        {"a4landscape", std::nullopt},
        {"a6", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paperSize(c.name), c.size) << c.name;
    }
    // Every paper of the table is found by its name.
    for (const Paper& paper : paperSizes()) {
        EXPECT_EQ(paperSize(paper.name), std::pair(paper.widthMm, paper.heightMm)) << paper.name;
    }
}

}  // namespace
}  // namespace quorlen
