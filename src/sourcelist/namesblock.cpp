/*
 * Writes file names as lines of text, with or without a closing zero byte, and takes such text
 * apart again. For a received block, blockText() comes first and splitLines() works on what it
 * returns.
 */
#include "sourcelist/namesblock.h"

namespace quorlen {

std::string joinFileNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += name;
        text += "\r\n";
    }
    return text;
}

std::string fileNamesBlock(const std::vector<std::string>& names) {
    std::string block = joinFileNames(names);
    block.push_back('\0');
    return block;
}

std::string blockText(std::string_view block) {
    // Without a zero byte find() gives npos, and substr() then takes the whole block.
    return std::string(block.substr(0, block.find('\0')));
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // Skips the LF of a pair so that it does not end a second, empty line: "a", CR LF, CR
            // LF, "b" gives "a", an empty line and "b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

}  // namespace quorlen
