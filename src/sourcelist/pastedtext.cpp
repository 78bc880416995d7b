/*
 * Turns pasted text into paths that exist, and paths back into file: addresses. pastedPaths takes
 * the text line by line through namedPath, which builds an absolute path with asPath (file:
 * addresses going on to filePathOfAddress) and accepts it only once stat finds it. The other
 * direction, fileUriList, encodes path by path through fileAddress. Nothing is kept between calls,
 * but the answers depend on the working folder, HOME and the file system at that moment.
 */
#include "sourcelist/pastedtext.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "picturefiles/percentencoding.h"
#include "picturefiles/registry.h"
#include "sourcelist/filelist.h"
#include "sourcelist/namesblock.h"

namespace quorlen {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// `start` in lower case.
bool startsWithNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && asciiLower(text.substr(0, start.size())) == start;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The path a line stands for as it is written, made absolute; empty when it is none.
std::string asPath(std::string_view line) {
    std::string path;
    if (startsWithNoCase(line, "file:")) {
        path = filePathOfAddress(line);
    } else if (line.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            return {};
        }
        path = std::string(home) + std::string(line.substr(1));
    } else {
        path = std::string(line);
    }
    // A zero byte, which %00 in an address can bring in, would end the name early at c_str(), so
    // stat would test another path than the string holds.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return {};
    }
    if (path.front() != '/') {
        std::error_code error;
        path = std::filesystem::absolute(path, error).string();
        if (error) {
            return {};
        }
    }
    return path;
}

bool exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string filePathOfAddress(std::string_view address) {
    if (!startsWithNoCase(address, "file:")) {
        return {};
    }
    std::string_view rest = address.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // The host: none or this machine's name for itself.
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            return {};
        }
        const std::string_view host = rest.substr(0, slash);
        // The length test makes the prefix match a whole match: a host such as "localhost.example"
        // is refused.
        if (!host.empty() && !(host.size() == 9 && startsWithNoCase(host, "localhost"))) {
            return {};
        }
        // The slash stays, as it is the first character of the path.
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) {
        return {};
    }
    // Neither a query nor a fragment belongs to a file's address.
    if (rest.find_first_of("?#") != std::string_view::npos) {
        return {};
    }
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // An escape needs two characters after the "%", so "%4" at the end makes the whole address
        // malformed. For "%20", high is 2 and low is 0, giving 2 * 16 + 0 = 32, a space.
        const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(rest[i + 2]) : -1;
        if (low < 0) {
            return {};
        }
        path += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    return path;
}

std::string namedPath(std::string_view line) {
    // The line is tried untouched first, so a file whose name really has blanks or quotes at its
    // ends is still found.
    std::string path = asPath(line);
    if (exists(path)) {
        return path;
    }
    std::string_view inner = trimmed(line);
    // With one character, a lone quote would match itself and size() - 2 would wrap round.
    if (inner.size() >= 2 && (inner.front() == '\'' || inner.front() == '"') &&
        inner.back() == inner.front()) {
        inner = inner.substr(1, inner.size() - 2);
    }
    // Trimming and unquoting only shorten the text, so an equal size means the same path would be
    // looked up again.
    if (inner.size() != line.size()) {
        path = asPath(inner);
        if (exists(path)) {
            return path;
        }
    }
    return {};
}

PastedPaths pastedPaths(std::string_view text) {
    PastedPaths pasted;
    for (const std::string& line : splitLines(text)) {
        if (trimmed(line).empty()) {
            continue;
        }
        const std::string path = namedPath(line);
        // The empty test has to come first: IsDirectory answers true for a path it cannot stat, so
        // a line naming nothing would pass as a folder.
        if (!path.empty() && (IsDirectory(path) || acceptsPhotograph(path))) {
            pasted.paths.push_back(path);
        } else {
            pasted.skipped.push_back(std::string(trimmed(line)));
        }
    }
    return pasted;
}

std::string fileAddress(std::string_view path) {
    std::string address = "file://";
    address.reserve(address.size() + path.size());
    // Each part as a link names it; the slashes between parts stay.
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        // After the last slash, npos - start is more than what is left, and substr stops at the
        // end of the path.
        address += percentEncodedName(path.substr(start, slash - start));
        if (slash == std::string_view::npos) {
            return address;
        }
        address += '/';
        start = slash + 1;
    }
}

std::string fileUriList(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) {
        if (path.starts_with('/')) {
            list += fileAddress(path);
            list += "\r\n";
        }
    }
    return list;
}

}  // namespace quorlen
