#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picturefiles/percentencoding.h"
#include "picturefiles/photograph.h"

namespace quorlen {

// Text made safe to stand in HTML, in an element or an attribute value: markup characters as
// references, and bytes that are no UTF-8 and control characters (file names may hold both) as
// U+FFFD, so that the page stays valid.
std::string escapeHtmlText(std::string_view text);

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

// A date as a run's index writes it, the same in every locale: "2019-06-14", or with the clock
// time it was recorded in, "2019-06-14 15:02". Dates outside the years 1 to 9999 are written as
// the nearest date inside them.
std::string indexDate(const DateTaken& date, bool withTime);

// "FIRST – LAST" from two dates as indexDate writes them; the day only once when both fall on the
// same one ("2019-06-14 15:02 – 16:40"), and one date when they read the same.
std::string indexDateRange(const DateTaken& first, const DateTaken& last, bool withTime);

// The span from the earliest to the latest of `dates` as indexDateRange writes it, counting the
// capture times only, or with `fileTimes` only the file times that stand in for them; "" when
// there is none of that kind.
std::string dateRangeOf(std::span<const DateTaken> dates, bool withTime, bool fileTimes = false);

// One page of a run as its index shows it: file names in the index's folder.
struct IndexEntry {
    std::string map;        // the page's image-map file, which the thumbnail opens
    std::string thumbnail;  // a picture of the page
    std::string page;       // the page's picture
    std::string range;      // the photographs it holds: first and last file name, or date
    std::int64_t photos = 0;
};

// What a run's index shows: its heading and every page.
struct RunIndex {
    std::string title;
    std::string dates;  // when the run's photographs were taken
    std::int64_t photos = 0;
    std::int32_t thumbnailWidth = 1;  // the size the thumbnails are shown at, in CSS pixels
    std::int32_t thumbnailHeight = 1;
    std::vector<IndexEntry> pages;
};

// A page that shows every page of a run as a thumbnail opening its image map, with the
// photographs it holds and links to the page's picture and map under it: HTML5 and CSS, no
// scripts, CR LF line ends, the thumbnails in columns as many as the window's width takes. Its
// head carries kRunIndexMark.
std::string runIndexText(const RunIndex& index);

// The line in a run index's head by which a later run knows the file for one it may replace.
inline constexpr std::string_view kRunIndexMark = "<meta name=\"generator\" content=\"Quorlen\">";

// Whether the file holds a run's index, by its mark near the start. Anything that cannot be read
// as a regular file (a folder, a pipe, a file of someone else's that is not readable) is none.
bool isRunIndex(const std::filesystem::path& path);

}  // namespace quorlen
