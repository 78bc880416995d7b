#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// A file name as a relative link to that file: every byte that could end, split or redirect the
// link (or the HTML around it) percent-encoded.
std::string percentEncodedName(std::string_view name);

// The image-map line of one placed photograph, linking to its file name.
std::string mapAreaLine(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, std::string_view fileName);

// The image-map file's name: the picture's name with its extension replaced by ".html", or
// ".html" appended when it has none.
std::string imageMapFileName(std::string_view pictureName);

// The image-map text, every line ending in CR LF: the img line naming the picture (its
// file-name part, as a link) with its size, an empty line, the map line, the area lines
// as given, and the closing line.
std::string imageMapText(std::string_view pictureName, int width, int height,
                         const std::vector<std::string>& areas);

// Writes the image-map file beside the picture, replacing one of that name once complete;
// returns its name. Throws Error when it cannot be written.
std::string writeImageMap(std::string_view pictureName, int width, int height,
                          const std::vector<std::string>& areas);

}  // namespace quorlen
