#include "picturefiles/imagemap.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"

namespace quorlen {

std::string escapeHtmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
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
                out += c;
                break;
        }
    }
    return out;
}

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
    char coords[96];
    std::snprintf(coords, sizeof coords, "%d,%d,%d,%d", left, top, right, bottom);
    return std::string("<area shape=\"rect\" coords=\"") + coords + "\" href=\"" +
           std::string(link) + "\" />";
}

std::string imageMapFileName(std::string_view pictureName) {
    const std::string extension = fileExtension(pictureName);
    return std::string(pictureName.substr(0, pictureName.size() - extension.size())) + ".html";
}

std::string imageMapText(std::string_view pictureName, int width, int height,
                         const std::vector<std::string>& areas) {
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
    for (const auto& [name, label] :
         {std::pair{links.previous, "previous"}, std::pair{links.index, "index"},
          std::pair{links.next, "next"}}) {
        if (!name.empty()) {
            line += std::string(line.empty() ? "" : " | ") + "<a href=\"" +
                    percentEncodedName(name) + "\">" + label + "</a>";
        }
    }
    if (!line.empty()) {
        text += "<p>" + line + "</p>\r\n";
    }
    return text;
}

std::string runIndexText(std::string_view title, const std::vector<IndexEntry>& pages) {
    const std::string heading = escapeHtmlText(title);
    std::string text =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>" + heading +
        "</title>\r\n<style>figure{display:inline-block;margin:8px;text-align:center}"
        "img{border:1px solid #888}</style>\r\n</head>\r\n<body>\r\n<h1>" +
        heading + "</h1>\r\n";
    for (const IndexEntry& page : pages) {
        text += "<figure><a href=\"" + percentEncodedName(page.map) + "\"><img src=\"" +
                percentEncodedName(page.thumbnail) + "\" alt=\"" + escapeHtmlText(page.page) +
                "\" loading=\"lazy\"></a><figcaption>" + escapeHtmlText(page.page) +
                "</figcaption></figure>\r\n";
    }
    text += "</body>\r\n</html>\r\n";
    return text;
}

std::string writeImageMap(std::string_view pictureName, int width, int height,
                          const std::vector<std::string>& areas) {
    return writeImageMap(pictureName, width, height, areas, {});
}

std::string writeImageMap(std::string_view pictureName, int width, int height,
                          const std::vector<std::string>& areas, const MapLinks& links) {
    const std::string mapName = imageMapFileName(pictureName);
    const std::string text = imageMapText(pictureName, width, height, areas, links);
    SafeFile file{std::filesystem::path(mapName)};
    file.write(text.data(), text.size());
    file.commit();
    return mapName;
}

}  // namespace quorlen
