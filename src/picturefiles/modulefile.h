#pragma once

// A module's file opened and checked once, then loaded through that descriptor: a name looked
// at and then handed to the loader could lead to another file by the time it is loaded.

#include <filesystem>
#include <string>

namespace quorlen {

struct ModuleFile {
    enum class Found { Missing, Refused, Opened };
    Found found = Found::Missing;
    int fd = -1;          // Opened: the file, open for reading; the caller closes it
    std::string refusal;  // Refused: what someone else may change, and how
};

// Opens `name` in `folder` (an absolute path) if only root and this user can have put it there:
// every folder from / down, each opened from the one above without following a link (a link is
// read from the folder already checked that holds it), belongs to root or to this user and no
// one else may write to it, sticky or not; the file itself is no link but a regular file of root
// or of this user that no one else may write to. Missing when there is no such name, also in a
// folder that would be refused.
ModuleFile openModuleFile(const std::filesystem::path& folder, const std::string& name);

// Loads the file open as `fd` through its descriptor (/proc/self/fd/N), every symbol bound now.
// Null, with the loader's reason in `error`, when it cannot be loaded. The loader knows the
// module by that name: the descriptor stays open as long as the module is loaded, so that no
// other file can take the name.
void* loadModuleFile(int fd, std::string& error);

}  // namespace quorlen
