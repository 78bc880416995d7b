/*
 * Builds the HTML that goes with finished pictures: an image map for one picture, and an index
 * page that links the maps and pictures of a whole run. Names pass through percentEncodedName
 * where they become links and through escapeHtmlText where they are shown, and the text builders
 * only join strings, so that file access stays in writeImageMap and isRunIndex. The area lines
 * come ready-made from the caller, in the form mapAreaLink gives. Dates are reduced to text by
 * indexDate first, and ranges are then shortened by comparing that text. No state is kept between
 * calls.
 */
#include "picturefiles/imagemap.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"
#include "raster/error.h"
#include "raster/regularfile.h"

namespace quorlen {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at the start of `text` and its code point; 0 when it is no
// well-formed sequence (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8Sequence(std::string_view text, char32_t& code) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // break the range tests. `text` must not be empty, as the first byte is read at once.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // 0x80 to 0xBF can only continue a sequence, and 0xC0 and 0xC1 could only start overlong
    // forms, so none of them is taken as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    // Each continuation byte adds six bits: E2 80 93 starts as 0x02, becomes 0x80 and ends as
    // 0x2013, the en dash.
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // `lowest` catches overlong forms that the lead byte lets through: E0 80 AF decodes to 0x2F,
    // below the 0x800 that three bytes must reach.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Characters that HTML does not allow in a page's text: controls and noncharacters.
bool unfitForHtml(char32_t code) {
    // Tabs and line breaks fall under 0x20 too, so a name cannot break a line of the page. The
    // last test masks the lowest bit and the plane, and so catches the final two code points of
    // every plane, such as U+1FFFF.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0xFDD0 && code <= 0xFDEF) ||
           (code & 0xFFFEu) == 0xFFFEu;
}

}  // namespace

std::string escapeHtmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = utf8Sequence(text, code);
        // `code` may hold a half-built value when the length is 0, so the length is tested first.
        if (length == 0 || unfitForHtml(code)) {
            out += kReplacement;
            // A malformed sequence gives up one byte only, so that reading picks up again at the
            // next: E2 followed by "A" becomes U+FFFD and "A". A well-formed but unfit character
            // goes whole, leaving a single U+FFFD.
            text.remove_prefix(std::max<std::size_t>(length, 1));
            continue;
        }
        switch (code) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += text.substr(0, length);
                break;
        }
        text.remove_prefix(length);
    }
    return out;
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". A slash is encoded as well, which makes
// this fit for a single file name and not for a path. Quotation marks, ampersands and angle
// brackets never come out, so the result can stand in a double-quoted attribute without further
// escaping.
std::string percentEncodedName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Unreserved characters and the sub-delimiters that mean nothing in a path segment
        // stay; everything else, '&', ':' (a scheme in a first segment), '#', '?', '%', '\\',
        // spaces, control characters and the bytes of non-ASCII letters, is encoded.
        if (std::isalnum(byte) != 0 ||
            std::string_view("-._~!$'()*+,;=@").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string mapAreaLink(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, std::string_view link) {
    // Four 32-bit numbers take at most 11 characters each, with three commas and the terminator 48
    // in all.
    char coords[96];
    std::snprintf(coords, sizeof coords, "%d,%d,%d,%d", left, top, right, bottom);
    return std::string("<area shape=\"rect\" coords=\"") + coords + "\" href=\"" +
           std::string(link) + "\" />";
}

// Only the extension is cut off, so a folder in the name stays and the map lands beside its
// picture.
std::string imageMapFileName(std::string_view pictureName) {
    const std::string extension = fileExtension(pictureName);
    return std::string(pictureName.substr(0, pictureName.size() - extension.size())) + ".html";
}

std::string imageMapText(std::string_view pictureName, int width, int height,
                         const std::vector<std::string>& areas) {
    // The folder is dropped because the map lies beside the picture, and the link has to hold
    // wherever both are moved together.
    const std::string name = std::filesystem::path(pictureName).filename().string();
    std::string text = "<img src=\"" + percentEncodedName(name) + "\" width=\"" +
                       std::to_string(width) + "\" height=\"" + std::to_string(height) +
                       "\" alt=\"Quorlen\" usemap=\"#quorlen\" />\r\n";
    text += "\r\n";
    text += "<map id=\"quorlen\" name=\"quorlen\" />\r\n";
    for (const std::string& area : areas) {
        text += area + "\r\n";
    }
    text += "</map>\r\n";
    return text;
}

std::string imageMapText(std::string_view pictureName, int width, int height,
                         const std::vector<std::string>& areas, const MapLinks& links) {
    std::string text = imageMapText(pictureName, width, height, areas);
    std::string line;
    // The order here is the order on the page. Empty names are passed over, and the separator
    // depends on what `line` already holds, so a first page without a predecessor starts with
    // "index" and no stray bar.
    for (const auto& [name, label] :
         {std::pair{links.previous, "previous"}, std::pair{links.index, "index"},
          std::pair{links.next, "next"}}) {
        if (!name.empty()) {
            line += std::string(line.empty() ? "" : " | ") + "<a href=\"" +
                    percentEncodedName(name) + "\">" + label + "</a>";
        }
    }
    // With no links at all the text is exactly what the shorter overload gives.
    if (!line.empty()) {
        text += "<p>" + line + "</p>\r\n";
    }
    return text;
}

std::string indexDate(const DateTaken& date, bool withTime) {
    using namespace std::chrono;
    // 0001-01-01 00:00:00 and 9999-12-31 23:59:59, in microseconds from 1970.
    constexpr std::int64_t kEarliest = -62'135'596'800LL * 1'000'000;
    // The second clamp, after the offset, keeps the year within four digits, so the date is always
    // ten characters long, as indexDateRange relies on. A `micros` of 0 with an offset of 7200
    // seconds reads "1970-01-01 02:00".
    constexpr std::int64_t kLatest = 253'402'300'799LL * 1'000'000;
    // Clamped first, so that adding the offset cannot overflow.
    const std::int64_t clock = std::clamp(
        std::clamp(date.micros, kEarliest, kLatest) + std::int64_t{date.offsetSeconds} * 1'000'000,
        kEarliest, kLatest);
    const sys_time<microseconds> when{microseconds{clock}};
    // floor rounds towards the past, where a plain cast would round towards 1970: one microsecond
    // before 1970 belongs to 1969-12-31, and the time left over is never negative.
    const sys_days day = floor<days>(when);
    const year_month_day ymd{day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    std::string out = text;
    if (withTime) {
        // Seconds are cut off, not rounded, so 15:02:59 is written as 15:02.
        const hh_mm_ss time{floor<minutes>(when - day)};
        std::snprintf(text, sizeof text, " %02d:%02d", static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()));
        out += text;
    }
    return out;
}

std::string indexDateRange(const DateTaken& first, const DateTaken& last, bool withTime) {
    const std::string from = indexDate(first, withTime);
    const std::string to = indexDate(last, withTime);
    // Comparing the text and not the moments makes two times within one minute read as one date.
    if (from == to) {
        return from;
    }
    constexpr std::size_t kDay = 10;  // "YYYY-MM-DD"
    if (withTime && from.compare(0, kDay, to, 0, kDay) == 0) {
        // The extra 1 skips the space between day and time, leaving just "16:40" of the later
        // date.
        return from + " \u2013 " + to.substr(kDay + 1);
    }
    return from + " \u2013 " + to;
}

std::string dateRangeOf(std::span<const DateTaken> dates, bool withTime, bool fileTimes) {
    const DateTaken* earliest = nullptr;
    const DateTaken* latest = nullptr;
    for (const DateTaken& date : dates) {
        // Capture times and file times are never mixed in one range; the other kind is passed over
        // entirely.
        if (date.fromFile != fileTimes) {
            continue;
        }
        if (earliest == nullptr || date.micros < earliest->micros) {
            earliest = &date;
        }
        if (latest == nullptr || date.micros > latest->micros) {
            latest = &date;
        }
    }
    // Both pointers are set by the first date that counts, so testing one is enough. A single date
    // is both earliest and latest, and indexDateRange then writes it once.
    return earliest == nullptr ? std::string() : indexDateRange(*earliest, *latest, withTime);
}

namespace {

std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string runIndexText(const RunIndex& index) {
    const std::string title = escapeHtmlText(index.title);
    const std::string width = std::to_string(index.thumbnailWidth);
    const std::string height = std::to_string(index.thumbnailHeight);
    std::string text =
        "<!DOCTYPE html>\r\n"
        "<html lang=\"en\">\r\n"
        "<head>\r\n"
        "<meta charset=\"utf-8\">\r\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";
    // The mark has to stay ahead of the title, whose length is open: isRunIndex looks for it in
    // the first 1024 bytes only.
    text += kRunIndexMark;
    text +=
        "\r\n"
        "<title>" +
        title +
        "</title>\r\n"
        "<style>\r\n"
        "body{margin:0;padding:24px;font-family:system-ui,sans-serif;background:#ececea;"
        "color:#222}\r\n"
        "header{margin:0 0 24px}\r\n"
        "h1{margin:0;font-size:1.6em;overflow-wrap:anywhere}\r\n"
        "header p{margin:6px 0 0;color:#555}\r\n"
        "main{display:grid;grid-template-columns:repeat(auto-fill,min(100%," +
        width +
        "px));gap:32px;align-items:start}\r\n"
        "figure{margin:0;text-align:center}\r\n"
        "figure img{display:block;margin:0 auto;max-width:100%;height:auto;background:#fff;"
        "box-shadow:0 1px 4px rgba(0,0,0,.35)}\r\n"
        "figcaption{margin-top:10px;line-height:1.45;overflow-wrap:anywhere}\r\n"
        "figcaption b,figcaption span{display:block}\r\n"
        "a{color:#1c5aa6}\r\n"
        "</style>\r\n"
        "</head>\r\n"
        "<body>\r\n"
        "<header>\r\n"
        "<h1>" +
        title + "</h1>\r\n<p>" + escapeHtmlText(index.dates) +
        (index.dates.empty() ? "" : " \u00B7 ") +
        counted(static_cast<std::int64_t>(index.pages.size()), "sheet", "sheets") + ", " +
        counted(index.photos, "photograph", "photographs") + "</p>\r\n</header>\r\n<main>\r\n";
    for (std::size_t i = 0; i < index.pages.size(); ++i) {
        const IndexEntry& page = index.pages[i];
        const std::string sheet = "Sheet " + std::to_string(i + 1);
        // Escaped once for both its uses, in the alt attribute and in the caption.
        const std::string range = escapeHtmlText(page.range);
        const std::string map = percentEncodedName(page.map);
        // The page's file name appears in two forms, percent-encoded as the link and HTML-escaped
        // as the words shown; neither form can take the other's place.
        text += "<figure>\r\n<a href=\"" + map + "\"><img src=\"" +
                percentEncodedName(page.thumbnail) + "\" width=\"" + width + "\" height=\"" +
                height + "\" alt=\"" + sheet + ": " + range +
                "\" loading=\"lazy\"></a>\r\n<figcaption><b>" + range + "</b><span>" + sheet +
                ", " + counted(page.photos, "photograph", "photographs") + "</span><a href=\"" +
                percentEncodedName(page.page) + "\">" + escapeHtmlText(page.page) +
                "</a> \u00B7 <a href=\"" + map + "\">image map</a></figcaption>\r\n</figure>\r\n";
    }
    text += "</main>\r\n</body>\r\n</html>\r\n";
    return text;
}

bool isRunIndex(const std::filesystem::path& path) {
    // The mark stands in the head, after a few short lines.
    constexpr std::uint64_t kHead = 1024;
    try {
        RegularFile file(path.string());
        const std::vector<std::uint8_t> head = file.read(kHead);
        const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
        return text.find(kRunIndexMark) != std::string_view::npos;
    } catch (const Error&) {
        return false;
    }
}

std::string writeImageMap(std::string_view pictureName, int width, int height,
                          const std::vector<std::string>& areas) {
    return writeImageMap(pictureName, width, height, areas, {});
}

std::string writeImageMap(std::string_view pictureName, int width, int height,
                          const std::vector<std::string>& areas, const MapLinks& links) {
    const std::string mapName = imageMapFileName(pictureName);
    // The whole text is made before the file is opened, and commit comes after the write, since it
    // is what puts the finished map in place of an older one.
    const std::string text = imageMapText(pictureName, width, height, areas, links);
    SafeFile file{std::filesystem::path(mapName)};
    file.write(text.data(), text.size());
    file.commit();
    return mapName;
}

}  // namespace quorlen
