#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// The clipboard format under which running copies of the program exchange file lists.
inline constexpr const char* kPrivateClipboardFormat = "Tarnwick";

// Names each followed by CR LF: the plain text written beside the private block.
std::string joinFileNames(const std::vector<std::string>& names);
// The private block: the joined names and a zero byte.
std::string fileNamesBlock(const std::vector<std::string>& names);
// A block's text: up to its first zero byte, never past its end.
std::string blockText(std::string_view block);
// Lines ending at CR LF, a lone CR or a lone LF; a line end at the very end starts no further
// line, and a blank line between two line ends is an empty line of its own.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace quorlen
