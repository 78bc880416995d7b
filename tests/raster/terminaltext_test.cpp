/*
 * Checks that text from outside reaches a terminal without its control sequences taking effect.
 * terminalSafe is tested alone on pairs of raw and shown text, then printText and printLines are
 * tested through an in-memory stream.
 */
#include "raster/terminaltext.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quorlen {
namespace {

using namespace std::string_view_literals;

TEST(TerminalText, ControlsAndBadUtf8AreWrittenOutAndTheRestKept) {
    const struct {
        std::string_view text;
        std::string_view shown;
    } cases[] = {
        {"IMG_0001 (copy).jpg", "IMG_0001 (copy).jpg"},
        {"été Ünïcødé naïve", "été Ünïcødé naïve"},
        {"📷🌅 ☕ 漢字 \u00A0no-break", "📷🌅 ☕ 漢字 \u00A0no-break"},
        {"back\\slash \\e", "back\\slash \\e"},
        {"\x1b]0;owned\x07title", "\\e]0;owned\\atitle"},
        {"\x1b[2J\x1b[H", "\\e[2J\\e[H"},
        {"two\nlines\r\tand\v\f\b", "two\\nlines\\r\\tand\\v\\f\\b"},
        {"nul\0one\x01unit\x1f"sv, "nul\\x00one\\x01unit\\x1f"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x80 \xc2\x9b"
         "2J \xc2\x9f",
         "c1 \\u0080 \\u009b2J \\u009f"},
        {"stray \xff\xfe \x80", "stray \\xff\\xfe \\x80"},
        {"overlong \xc0\xaf \xe0\x80\xaf \xf0\x80\x80\xaf",
         "overlong \\xc0\\xaf \\xe0\\x80\\xaf \\xf0\\x80\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"cut \xe2\x82"
         "A",
         "cut \\xe2\\x82A"},
        {"largest \xf4\x8f\xbf\xbf", "largest \xf4\x8f\xbf\xbf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminalSafe(c.text), c.shown) << c.shown;
    }
}

// What reaches the stream: the program's own controls as given, the text escaped, every line
// of a text of several on its own.
TEST(TerminalText, PrintingWritesTheControlsGivenAndEscapesTheText) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    ASSERT_NE(out, nullptr);
    printText(out, "a\x1b[2Jb");
    printText(out, "\r\x1b[K", "1/2 pages\x07", "");
    printLines(out, "usage:\n  x\n\ny");
    // Closing flushes the stream and settles buffer and size, so both are read only afterwards.
    std::fclose(out);
    const std::string written(buffer, size);
    std::free(buffer);
    // The empty last argument replaces the newline, which is why "usage:" follows the pages
    // directly.
    EXPECT_EQ(written, "a\\e[2Jb\n\r\x1b[K1/2 pages\\ausage:\n  x\n\ny\n");
}

}  // namespace
}  // namespace quorlen
