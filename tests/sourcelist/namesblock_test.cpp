/*
 * Checks the text forms of a list of file names: joining with CR LF, closing a block with a zero
 * byte, and reading such text back into lines.
 */
#include "sourcelist/namesblock.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

TEST(NamesBlock, CopiedNamesInBothFlavours) {
    EXPECT_EQ(joinFileNames({"P", "R"}), "P\r\nR\r\n");
    // The length is given because a plain literal would end at its zero: six characters and the
    // zero make 7.
    EXPECT_EQ(fileNamesBlock({"P", "R"}), std::string("P\r\nR\r\n\0", 7));
    EXPECT_EQ(fileNamesBlock({}), std::string(1, '\0'));
}

TEST(NamesBlock, BlockTextStopsAtTheFirstZeroOrTheEnd) {
    EXPECT_EQ(blockText(std::string("a\r\nb\r\n\0junk", 10)), "a\r\nb\r\n");
    EXPECT_EQ(blockText("no zero"), "no zero");
    EXPECT_EQ(blockText(std::string(1, '\0')), "");
}

TEST(NamesBlock, LinesEndAtCrLfCrOrLf) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},
        {"", {}},
        {"\n", {""}},
        {"a\n\rb", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
    }
}

}  // namespace
}  // namespace quorlen
