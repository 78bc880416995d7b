#pragma once

// File names as text on the clipboard: the lines a text editor or `ls` gives, the file:
// addresses of a uri-list, and the uri-list the program offers when it copies names.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// The local path a file: address stands for ("file:///a%20b.jpg", "file://localhost/...",
// "file:/..."), percent-decoded; empty for any other address or a malformed one.
std::string filePathOfAddress(std::string_view address);

// The absolute path a line of pasted text names, when it names a file or folder that is there:
// a path or a file: address, as it stands, or else without the blanks around it or the quotes
// around it (as a shell would quote it); a relative path counts from the working folder and
// "~/" from the home folder. Empty when it names nothing.
std::string namedPath(std::string_view line);

// What pasted plain text names: for each line, its path (a photograph or a folder), in the order
// of the lines; `skipped` holds the lines that named nothing else (a file that is no
// photograph, no file at all), blanks around them taken off, so the user can be told which.
// Blank lines are passed over.
struct PastedPaths {
    std::vector<std::string> paths;
    std::vector<std::string> skipped;
};
PastedPaths pastedPaths(std::string_view text);

// A path as a file: address, each of its parts encoded as a link to it (percentEncodedName).
std::string fileAddress(std::string_view path);
// The text/uri-list of these paths: one address a line, each ended by CR LF; names that are no
// absolute path (an empty entry) are left out.
std::string fileUriList(const std::vector<std::string>& paths);

}  // namespace quorlen
