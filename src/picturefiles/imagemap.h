#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// Text made safe to stand in HTML, in an element or an attribute value.
std::string escapeHtmlText(std::string_view text);

// A file name as a relative link to that file: every byte that could end, split or redirect the
// link (or the HTML around it) percent-encoded.
std::string percentEncodedName(std::string_view name);

// The image-map line of one placed photograph, linking to `link`, already percent-encoded.
std::string mapAreaLink(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, std::string_view link);

// The image-map file's name: the picture's name with its extension replaced by ".html", or
// ".html" appended when it has none.
std::string imageMapFileName(std::string_view pictureName);

// The image-map text, every line ending in CR LF: the img line naming the picture (its
// file-name part, as a link) with its size, an empty line, the map line, the area lines
// as given, and the closing line.
std::string imageMapText(std::string_view pictureName, int width, int height,
                         const std::vector<std::string>& areas);

// Links from one page's image map to its neighbours in a run and to the run's index: file names
// in the same folder, empty where there is none.
struct MapLinks {
    std::string previous;
    std::string next;
    std::string index;
};

// The image-map text followed by a line of links to the neighbouring pages and the index.
std::string imageMapText(std::string_view pictureName, int width, int height,
                         const std::vector<std::string>& areas, const MapLinks& links);

// Writes the image-map file beside the picture, replacing one of that name once complete;
// returns its name. Throws Error when it cannot be written.
std::string writeImageMap(std::string_view pictureName, int width, int height,
                          const std::vector<std::string>& areas);
std::string writeImageMap(std::string_view pictureName, int width, int height,
                          const std::vector<std::string>& areas, const MapLinks& links);

// One page of a run as its index shows it: file names in the index's folder.
struct IndexEntry {
    std::string map;        // the page's image-map file, which the thumbnail opens
    std::string thumbnail;  // a small picture of the page
    std::string page;       // the page's picture, named under the thumbnail
};

// A page that shows every page of a run as a thumbnail opening its image map: plain HTML, no
// scripts, CR LF line ends.
std::string runIndexText(std::string_view title, const std::vector<IndexEntry>& pages);

}  // namespace quorlen
