#include "picturefiles/safefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "raster/error.h"

namespace quorlen {
namespace {

std::string describe(const std::filesystem::path& path, int error) {
    return "Cannot write file \"" + path.string() + "\". " + std::strerror(error);
}

[[noreturn]] void cannotCreate(const std::filesystem::path& path, int error) {
    throw Error("Cannot create file \"" + path.string() + "\". " + std::strerror(error));
}

// Follows symbolic links to the file they finally name, which need not exist yet; a plain
// write creates it there.
std::filesystem::path resolveLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) {
            return current;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) {
            cannotCreate(path, error.value());
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    cannotCreate(path, ELOOP);
}

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 8;

// The temporary file's name for a target: hidden, named after the target (cut to leave room in
// a file name) and marked as ours. Every save of the target uses this one name, so a save that
// was killed while writing leaves its file where the next save looks first.
std::string temporaryName(const std::filesystem::path& target) {
    std::string leaf = target.filename().string();
    leaf.resize(std::min<std::size_t>(leaf.size(), 200));
    return "." + leaf + ".quorlen";
}

int createLocked(const std::filesystem::path& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        (void)::flock(fd, LOCK_EX | LOCK_NB);  // new and ours: nobody else holds it
    }
    return fd;
}

// Removes the file a killed save left: ours, and not locked, as a save still writing keeps it.
void removeIfAbandoned(const std::filesystem::path& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::unlink(name.c_str());
    }
    ::close(fd);
}

// A temporary file beside the target, created as a plain new file would be (the kernel applies
// the umask), so that no process-wide state is touched, and locked for as long as it is open:
// the target's own temporary name, taken over from a killed save, or, while another save of the
// same target is writing, a name with letters of its own.
int createTemporary(const std::filesystem::path& folder, const std::filesystem::path& target,
                    std::filesystem::path& name) {
    const std::string own = temporaryName(target);
    name = folder / own;
    int fd = createLocked(name);
    if (fd < 0 && errno == EEXIST) {
        removeIfAbandoned(name);
        fd = createLocked(name);
    }
    if (fd >= 0 || errno != EEXIST) {
        return fd;
    }
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string leaf = own + "-";
        for (std::size_t i = 0; i < kRandomLetters; ++i) {
            leaf += kLetters[pick(random)];
        }
        name = folder / leaf;
        fd = createLocked(name);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

SafeFile::SafeFile(std::filesystem::path target)
    : m_target(std::move(target)), m_resolved(resolveLinks(m_target)) {
    struct stat existing {};
    const bool exists = ::stat(m_resolved.c_str(), &existing) == 0;
    if (exists && ::access(m_resolved.c_str(), W_OK) != 0) {
        cannotCreate(m_target, errno);
    }
    // Replacing the file would cut its other links or change its owner.
    bool inPlace = exists && (existing.st_nlink > 1 || existing.st_uid != ::geteuid());
    if (!inPlace) {
        std::filesystem::path folder = m_resolved.parent_path();
        folder = folder.empty() ? "." : folder;
        const int fd = createTemporary(folder, m_resolved, m_temporary);
        if (fd < 0) {
            const int error = errno;
            m_temporary.clear();
            // A folder that takes no new file may still hold a file we can write.
            if (!exists || (error != EACCES && error != EPERM && error != EROFS)) {
                cannotCreate(m_target, error);
            }
            inPlace = true;
        } else {
            m_stream = ::fdopen(fd, "wb");
            if (m_stream == nullptr) {
                const int error = errno;
                ::close(fd);
                ::unlink(m_temporary.c_str());
                cannotCreate(m_target, error);
            }
        }
    }
    if (inPlace) {
        m_stream = ::open_memstream(&m_buffer, &m_bufferSize);
        if (m_stream == nullptr) {
            cannotCreate(m_target, errno);
        }
    }
}

SafeFile::~SafeFile() {
    if (!m_committed) {
        discard();
    }
}

void SafeFile::discard() noexcept {
    if (m_stream != nullptr) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    std::free(m_buffer);
    m_buffer = nullptr;
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

void SafeFile::write(const void* data, std::size_t size) {
    if (m_stream == nullptr || (size > 0 && std::fwrite(data, 1, size, m_stream) != size)) {
        const int error = m_stream != nullptr ? errno : EBADF;
        discard();
        throw Error(describe(m_target, error));
    }
}

void SafeFile::commit(std::optional<std::filesystem::perms> perms) {
    if (m_stream == nullptr) {
        throw Error(describe(m_target, EBADF));
    }
    if (m_temporary.empty()) {
        commitInPlace(perms);
    } else {
        commitByRename(perms);
    }
    m_committed = true;
}

void SafeFile::commitByRename(std::optional<std::filesystem::perms> perms) {
    const int fd = ::fileno(m_stream);
    struct stat existing {};
    bool ok = std::fflush(m_stream) == 0;
    if (ok && ::stat(m_resolved.c_str(), &existing) == 0) {
        // The replacement keeps the file's mode and, where we may, its group.
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
        (void)::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    ok = ok && (!perms || ::fchmod(fd, static_cast<mode_t>(*perms)) == 0) && ::fsync(fd) == 0;
    if (!ok) {
        const int error = errno;
        discard();
        throw Error(describe(m_target, error));
    }
    // Renamed while still open and locked, so that no other save takes it for a leftover.
    if (::rename(m_temporary.c_str(), m_resolved.c_str()) != 0) {
        const int error = errno;
        discard();
        throw Error(describe(m_target, error));
    }
    m_temporary.clear();
    // The contents are on disk already (fsync above); closing cannot lose them.
    (void)std::fclose(m_stream);
    m_stream = nullptr;
}

void SafeFile::commitInPlace(std::optional<std::filesystem::perms> perms) {
    const int closed = std::fclose(m_stream);  // sets m_buffer and m_bufferSize
    m_stream = nullptr;
    const int fd = closed == 0 ? ::open(m_resolved.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        const int error = errno;
        discard();
        throw Error(describe(m_target, error));
    }
    // Room for the new contents is taken before the old are touched, so that a full disk
    // fails here and leaves the file as it was.
    const int reserved =
        m_bufferSize > 0 ? ::posix_fallocate(fd, 0, static_cast<off_t>(m_bufferSize)) : 0;
    bool ok = reserved == 0 || reserved == EOPNOTSUPP || reserved == EINVAL;
    if (!ok) {
        errno = reserved;
    }
    ok = ok && writeAll(fd, m_buffer, m_bufferSize) &&
         ::ftruncate(fd, static_cast<off_t>(m_bufferSize)) == 0 &&
         (!perms || ::fchmod(fd, static_cast<mode_t>(*perms)) == 0) && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    std::free(m_buffer);
    m_buffer = nullptr;
    if (!ok) {
        throw Error(describe(m_target, error));
    }
}

}  // namespace quorlen
