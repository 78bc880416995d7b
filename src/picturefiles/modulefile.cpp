#include "picturefiles/modulefile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quorlen {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Descriptor(other.release()).swap(*this);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void swap(Descriptor& other) noexcept { std::swap(m_fd, other.m_fd); }

private:
    int m_fd;
};

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string ownedByOthers(const struct stat& status, const std::string& what) {
    if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
        return what + " belongs to another user (uid " + std::to_string(status.st_uid) + ")";
    }
    return "";
}

// How someone but root and this user could change what `what` (a folder or the file) holds or
// names, or "" when no one can. A sticky folder that others may write (/tmp) is passed: no one
// else may rename or remove what is in it, and what the walk takes from it must be root's or
// this user's (a name another user put there first is theirs).
std::string othersMayChange(const struct stat& status, const std::string& what) {
    if (std::string owner = ownedByOthers(status, what); !owner.empty()) {
        return owner;
    }
    const bool sharedSticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sharedSticky) {
        return "others may write to " + what + " (mode " + modeText(status.st_mode) + ")";
    }
    return "";
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// The folders open on the way down, from /, each with the path it was reached by.
struct Walk {
    struct Level {
        Descriptor fd;
        std::string path;
    };
    std::vector<Level> levels;
    std::vector<std::string> pending;  // names still to walk, the next one last
    std::string refusal;               // the first reason to refuse, kept once found

    bool enter(Descriptor fd, std::string path) {
        struct stat status {};
        if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) {
            return false;
        }
        if (refusal.empty()) {
            refusal = othersMayChange(status, path);
        }
        levels.push_back({std::move(fd), std::move(path)});
        return true;
    }
    bool restartAtRoot() {
        levels.clear();
        return enter(Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/");
    }
    void plan(const std::filesystem::path& path) {
        std::vector<std::string> names;
        for (const auto& part : path.relative_path()) {
            if (!part.empty()) {
                names.push_back(part.string());
            }
        }
        pending.insert(pending.end(), names.rbegin(), names.rend());
    }
};

}  // namespace

ModuleFile openModuleFile(const std::filesystem::path& folder, const std::string& name) {
    ModuleFile result;
    Walk walk;
    if (!folder.is_absolute() || name.empty() || name.find('/') != std::string::npos ||
        !walk.restartAtRoot()) {
        return result;
    }
    walk.plan(folder);
    int links = 0;
    while (!walk.pending.empty()) {
        const std::string part = std::move(walk.pending.back());
        walk.pending.pop_back();
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (walk.levels.size() > 1) {
                walk.levels.pop_back();
            }
            continue;
        }
        const int at = walk.levels.back().fd.get();
        std::string path = joined(walk.levels.back().path, part);
        Descriptor next(::openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() >= 0) {
            if (!walk.enter(std::move(next), std::move(path))) {
                return result;
            }
            continue;
        }
        if (errno != ENOTDIR && errno != ELOOP) {
            return result;
        }
        // A link, read from the folder just checked: whoever could have made it is known (in a
        // sticky folder others may write, its owner is checked too). Its target is walked and
        // checked as any other folder.
        struct stat folderStatus {};
        struct stat linkStatus {};
        if (::fstat(at, &folderStatus) != 0 ||
            ::fstatat(at, part.c_str(), &linkStatus, AT_SYMLINK_NOFOLLOW) != 0) {
            return result;
        }
        if (walk.refusal.empty() && (folderStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            walk.refusal = ownedByOthers(linkStatus, path);
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(at, part.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target || ++links > 40) {
            return result;  // not a link (a file where a folder should be), or a loop
        }
        const std::filesystem::path leadsTo(std::string(target, static_cast<std::size_t>(length)));
        walk.plan(leadsTo);
        if (leadsTo.is_absolute() && !walk.restartAtRoot()) {
            return result;
        }
    }

    const std::string path = joined(walk.levels.back().path, name);
    Descriptor file(::openat(walk.levels.back().fd.get(), name.c_str(),
                             O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    std::string refusal = walk.refusal;
    if (file.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return result;
        }
        if (refusal.empty()) {
            refusal = errno == ELOOP ? path + " is a link, and modules are loaded from no link"
                                     : path + ": " + std::strerror(errno);
        }
    } else if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        if (refusal.empty()) {
            refusal = path + " is not a regular file";
        }
    } else if (refusal.empty()) {
        refusal = othersMayChange(status, path);
    }
    if (!refusal.empty()) {
        result.found = ModuleFile::Found::Refused;
        result.refusal = std::move(refusal);
        return result;
    }
    result.found = ModuleFile::Found::Opened;
    result.fd = file.release();
    return result;
}

void* loadModuleFile(int fd, std::string& error) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        error = reason != nullptr ? reason : "the loader gives no reason";
    }
    return handle;
}

}  // namespace quorlen
