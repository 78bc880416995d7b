#include "picturefiles/imagemap.h"

#include <cstdio>
#include <filesystem>

#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"

namespace quorlen {

std::string escapeHtmlAttribute(std::string_view text) {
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

std::string mapAreaLine(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, std::string_view fileName) {
    char coords[96];
    std::snprintf(coords, sizeof coords, "%d,%d,%d,%d", left, top, right, bottom);
    return std::string("<area shape=\"rect\" coords=\"") + coords + "\" href=\"" +
           escapeHtmlAttribute(fileName) + "\" />";
}

std::string imageMapFileName(std::string_view pictureName) {
    const std::string extension = fileExtension(pictureName);
    return std::string(pictureName.substr(0, pictureName.size() - extension.size())) + ".html";
}

std::string imageMapText(std::string_view pictureName, int width, int height,
                         const std::vector<std::string>& areas) {
    const std::string name = std::filesystem::path(pictureName).filename().string();
    std::string text = "<img src=\"" + escapeHtmlAttribute(name) + "\" width=\"" +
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

std::string writeImageMap(std::string_view pictureName, int width, int height,
                          const std::vector<std::string>& areas) {
    const std::string mapName = imageMapFileName(pictureName);
    const std::string text = imageMapText(pictureName, width, height, areas);
    SafeFile file{std::filesystem::path(mapName)};
    file.write(text.data(), text.size());
    file.commit();
    return mapName;
}

}  // namespace quorlen
