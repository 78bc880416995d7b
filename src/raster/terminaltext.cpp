/*
 * Turns text into a form that a terminal shows without acting on it, and prints it a line at a
 * time. terminalSafe walks the bytes: ASCII is decided byte by byte, anything higher goes through
 * utf8Sequence, which separates whole characters from stray bytes. printText builds the complete
 * line in memory before writeWhole hands it over, and printLines splits at line ends first, since
 * an unsplit one would come out as an escape.
 */
#include "raster/terminaltext.h"

#include <cstdint>

namespace quorlen {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point, or 0
// where none starts there (a stray continuation byte, a cut or overlong sequence, a surrogate,
// a code point beyond U+10FFFF).
std::size_t utf8Sequence(std::string_view text, char32_t& code) {
    // Plain char may be signed, so bytes are compared as unsigned. `text` must not be empty, as
    // the lead byte is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only start overlong forms, and F5 upwards lies beyond U+10FFFF, so neither
    // counts as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        // The second byte's range settles the special cases: after E0 it starts at A0 to bar
        // overlong forms, after ED it stops at 9F to bar surrogates. F0 and F4 below are narrowed
        // likewise.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    return length;
}

void appendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

void appendControl(std::string& out, unsigned char byte) {
    // The escapes a shell's $'...' and C both read.
    static constexpr std::string_view kNamed = "abtnvfr";
    if (byte >= 0x07 && byte <= 0x0D) {
        out += '\\';
        // The names stand in code order from 0x07, so 0x0A takes index 3, the n.
        out += kNamed[byte - 0x07];
    } else if (byte == 0x1B) {
        out += "\\e";
    } else {
        appendByteEscape(out, byte);
    }
}

void writeWhole(std::FILE* out, const std::string& line) {
    // One write a line, so that lines of threads printing at once stay whole.
    std::fwrite(line.data(), 1, line.size(), out);
}

}  // namespace

std::string terminalSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) {
                appendControl(out, byte);
            } else {
                out += static_cast<char>(byte);
            }
            text.remove_prefix(1);
            continue;
        }
        char32_t code = 0;
        const std::size_t length = utf8Sequence(text, code);
        if (length == 0) {
            // Only one byte is dropped, so that decoding resumes at the next: E2 followed by A
            // gives \xe2 and then A.
            appendByteEscape(out, byte);
            text.remove_prefix(1);
        } else if (code <= 0x9F) {
            out += "\\u00";
            out += kHex[code >> 4];
            out += kHex[code & 0x0F];
            text.remove_prefix(length);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return out;
}

void printText(std::FILE* out, std::string_view text) {
    printText(out, {}, text, "\n");
}

void printText(std::FILE* out, std::string_view before, std::string_view text,
               std::string_view after) {
    std::string line(before);
    line += terminalSafe(text);
    line += after;
    writeWhole(out, line);
}

void printLines(std::FILE* out, std::string_view text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        printText(out, text.substr(0, end));
        // A final line end adds no empty line, while one in the middle does: "a\n\nb\n" prints a,
        // an empty line and b.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

}  // namespace quorlen
