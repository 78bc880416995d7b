#pragma once

// What the programs print on their standard output and error. Names and texts from files
// (file names, recorded titles, readers' and libraries' messages) may hold characters that a
// terminal acts on (an escape sequence retitles it or clears the screen, a line break forges a
// line), so every text is printed through printText, which writes them out instead.

#include <cstdio>
#include <string>
#include <string_view>

namespace quorlen {

// `text` with every C0 control, DEL, C1 control (U+0080 to U+009F) and byte of invalid UTF-8
// written as an escape: \a \b \t \n \v \f \r \e for their controls, \u0080 to \u009f for the
// C1 controls, \xHH for any other byte. Everything else, blanks, accents and emoji included,
// stays as it is.
std::string terminalSafe(std::string_view text);

// Writes `text` (made terminal-safe) and a line end to `out` at once.
void printText(std::FILE* out, std::string_view text);
// The same between the program's own terminal controls, written as they are (a progress line
// redrawn in place: "\r\033[K" before it and no line end after it).
void printText(std::FILE* out, std::string_view before, std::string_view text,
               std::string_view after);
// A text of several lines, each printed as printText prints one.
void printLines(std::FILE* out, std::string_view text);

}  // namespace quorlen
