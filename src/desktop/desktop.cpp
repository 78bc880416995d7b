/*
 * Makes a temporary folder private to the user, turns filter texts into the forms file dialogs
 * need, and settles which font face to keep. dialogFilters does the parsing, filterSuffix reads
 * one entry it made, and filterSuffixes runs the two in turn, so the entries' form ties them
 * together. Nothing is kept between calls.
 */
#include "desktop/desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "raster/error.h"

namespace quorlen {

std::string privateTemporaryFolder(DesktopServices& desktop) {
    const std::string folder = desktop.temporaryFolder() + "/quorlen-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw Error("Cannot create file \"" + folder + "\". " + std::strerror(errno));
    }
    struct stat info {};
    // A folder left by an earlier run passes mkdir as EEXIST, so its owner and mode are checked
    // here. lstat does not follow a symbolic link, which therefore fails as no directory.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        throw Error("Cannot create file \"" + folder + "\". The folder belongs to someone else.");
    }
    return folder;
}

std::vector<std::string> dialogFilters(const std::string& filterText) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With <=, a text ending in '|' still gives its empty last part.
    while (start <= filterText.size()) {
        const std::size_t bar = filterText.find('|', start);
        parts.push_back(
            filterText.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    // Descriptions and patterns alternate; Qt wants "Description (patterns)" with blanks
    // between the patterns.
    std::vector<std::string> filters;
    // A last description without a pattern is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns) {
            if (c == ';') {
                c = ' ';
            }
        }
        const std::string& description = parts[i];
        // "Pictures (*.jpg)|*.jpg;*.png" becomes "Pictures (*.jpg *.png)".
        const std::size_t open = description.rfind(" (");
        filters.push_back((open == std::string::npos ? description : description.substr(0, open)) +
                          " (" + patterns + ")");
    }
    return filters;
}

std::string chosenFace(const std::string& initialFace, const std::string& shownFamily,
                       const std::string& chosenFamily) {
    return chosenFamily == shownFamily ? initialFace : chosenFamily;
}

std::string filterSuffix(const std::string& dialogFilter) {
    const std::size_t star = dialogFilter.find("*.");
    if (star == std::string::npos) {
        return {};
    }
    const std::size_t start = star + 2;
    // Stops at the first character that is no letter or digit: "*.tar.gz" gives "tar", "*.*" gives
    // nothing.
    std::size_t end = start;
    while (end < dialogFilter.size() &&
           std::isalnum(static_cast<unsigned char>(dialogFilter[end])) != 0) {
        ++end;
    }
    return dialogFilter.substr(start, end - start);
}

std::vector<std::string> filterSuffixes(const std::string& filterText) {
    std::vector<std::string> types;
    for (const std::string& entry : dialogFilters(filterText)) {
        // An empty suffix is kept too, so that places match the filter's types.
        types.push_back(filterSuffix(entry));
    }
    return types;
}

}  // namespace quorlen
