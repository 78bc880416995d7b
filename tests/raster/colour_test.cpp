/*
 * Checks the colour type, whose values are either plain RGB or a system colour number to be looked
 * up in a scheme. The tests go from the table of identifiers, through conversion to and from text,
 * to the arithmetic that lightens and darkens, which resolves a system colour first and returns
 * plain RGB.
 */
#include "raster/colour.h"

#include <gtest/gtest.h>

#include <set>

namespace quorlen {
namespace {

TEST(Colour, IdentifierTableHasFiftyTwoDistinctEntries) {
    const auto table = colourIdentifiers();
    ASSERT_EQ(table.size(), 52u);
    std::set<std::uint32_t> values;
    for (const auto& entry : table) {
        // A second identifier with the same value would make the name of that colour ambiguous.
        EXPECT_TRUE(values.insert(entry.value).second) << entry.name;
    }
    EXPECT_EQ(table.front().name, "clBlack");
    EXPECT_EQ(table[19].name, "clMedGray");
    EXPECT_EQ(table.back().name, "clDefault");
}

// A colour without an identifier is written as eight hex digits with red lowest: 255, 128, 0 gives
// 000080FF. System colours carry FF in the top byte, so number 25 ends in 19. Reading a name
// ignores case, and an unknown name gives an empty result.
TEST(Colour, NamesAndTheirFallback) {
    struct {
        Colour colour;
        const char* name;
    } const cases[] = {
        {Colour::fromRgb(255, 0, 0), "clRed"},
        {Colour::fromRgb(255, 128, 0), "$000080FF"},
        {Colour::fromRgb(166, 202, 240), "clSkyBlue"},
        {Colour::system(8), "clWindowText"},
        {Colour::system(30), "clMenuBar"},
        {Colour::system(25), "$FF000019"},  // no identifier for system colour 25
        {Colour(0x1FFFFFFF), "clNone"},
        {Colour(0x20000000), "clDefault"},
        {Colour(0x00ABCDEF), "$00ABCDEF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToString(c.colour), c.name);
    }
    EXPECT_EQ(IdentToColor("clwindowtext"), Colour::system(8));
    EXPECT_EQ(IdentToColor("clRed"), Colour::fromRgb(255, 0, 0));
    EXPECT_FALSE(IdentToColor("clOrange"));
}

// The step is 64 a channel, held within 0 to 255: 200 would become 264 and stops at 255, 30 stops
// at 0. The fourth case sits on the edge, where 191 just reaches 255 and 64 just reaches 0.
TEST(Colour, LighterAndDarkerClampEachChannel) {
    struct {
        Colour in;
        Rgb lighter;
        Rgb darker;
    } const cases[] = {
        {Colour::fromRgb(100, 200, 30), {164, 255, 94}, {36, 136, 0}},
        {Colour::fromRgb(0, 0, 0), {64, 64, 64}, {0, 0, 0}},
        {Colour::fromRgb(255, 255, 255), {255, 255, 255}, {191, 191, 191}},
        {Colour::fromRgb(64, 191, 192), {128, 255, 255}, {0, 127, 128}},
        // System colours are resolved first: the classic menu bar is 212, 208, 200.
        {Colour::system(syscolour::MenuBar), {255, 255, 255}, {148, 144, 136}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveColour(LighterColor(c.in)), c.lighter);
        EXPECT_EQ(resolveColour(DarkerColor(c.in)), c.darker);
        EXPECT_FALSE(LighterColor(c.in).isSystem());
    }
}

TEST(Colour, SystemColoursResolveThroughTheGivenScheme) {
    struct Inverted final : SystemColours {
        // Red repeats the index, so the result shows which system colour was asked for: 100
        // darkened gives 36.
        Rgb colour(int index) const override { return {static_cast<std::uint8_t>(index), 0, 255}; }
    } scheme;
    EXPECT_EQ(resolveColour(Colour::system(22), scheme), (Rgb{22, 0, 255}));
    EXPECT_EQ(resolveColour(DarkerColor(Colour::system(100), scheme)), (Rgb{36, 0, 191}));
    // Plain RGB values ignore the scheme.
    EXPECT_EQ(resolveColour(Colour::fromRgb(1, 2, 3), scheme), (Rgb{1, 2, 3}));
}

}  // namespace
}  // namespace quorlen
