#include "picturefiles/imagemap.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"

namespace quorlen {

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

std::string mapAreaLine(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, std::string_view fileName) {
    char coords[96];
    std::snprintf(coords, sizeof coords, "%d,%d,%d,%d", left, top, right, bottom);
    return std::string("<area shape=\"rect\" coords=\"") + coords + "\" href=\"" +
           percentEncodedName(fileName) + "\" />";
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
