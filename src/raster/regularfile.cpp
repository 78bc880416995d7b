/*
 * Opens a file by name, accepts it only when regular, and reads it by offset against the size and
 * modification time recorded at opening. read goes through readAt; a read that ends too early and
 * a failed checkUnchanged both end in changedWhileRead, which marks the object and throws. The
 * object owns its descriptor from constructor to destructor.
 */
#include "raster/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "raster/error.h"

namespace quorlen {
namespace {

[[noreturn]] void cannotOpen(std::string_view name, const char* reason) {
    throw Error("Cannot open file \"" + std::string(name) + "\". " + reason);
}

}  // namespace

std::int64_t modifiedNanoseconds(const struct stat& status) {
    // The seconds are widened before the multiplication, which a 32-bit time would overflow. 2 s
    // and 5 ns give 2000000005.
    return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

RegularFile::RegularFile(std::string_view name) : m_name(name) {
    m_fd = ::open(m_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        cannotOpen(name, std::strerror(errno));
    }
    struct stat info {};
    const char* refusal = nullptr;
    if (::fstat(m_fd, &info) != 0) {
        refusal = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        refusal = std::strerror(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        refusal = "It is not a regular file.";
    }
    // The destructor does not run for a constructor that throws, so the descriptor is closed here,
    // after the reason has been taken from errno.
    if (refusal != nullptr) {
        ::close(m_fd);
        cannotOpen(name, refusal);
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
    m_modified = modifiedNanoseconds(info);
}

RegularFile::~RegularFile() {
    ::close(m_fd);
}

std::vector<std::uint8_t> RegularFile::read(std::uint64_t most) {
    // Asks for one byte past the recorded size: with `most` 10, a 4-byte file gets a 5-byte
    // buffer, trimmed to the 4 bytes read.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(most, m_size + 1)));
    bytes.resize(readAt(0, bytes.data(), bytes.size()));
    return bytes;
}

std::size_t RegularFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(m_fd, into + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            cannotOpen(m_name, std::strerror(errno));
        }
        if (n == 0) {
            // An early end counts as shortening only below the recorded size. In a 100-byte file,
            // 20 bytes asked from 90 return 10; if it now ends at 60, they throw.
            if (offset + done < m_size) {
                changedWhileRead("shortened");
            }
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void RegularFile::checkUnchanged() {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        cannotOpen(m_name, std::strerror(errno));
    }
    if (static_cast<std::uint64_t>(info.st_size) != m_size ||
        modifiedNanoseconds(info) != m_modified) {
        changedWhileRead("changed");
    }
}

void RegularFile::changedWhileRead(const char* how) {
    // Set before the throw, so that changed() still answers true once the Error has been caught.
    m_changed = true;
    throw Error("Cannot read file \"" + m_name + "\". The file was " + how + " while it was read.");
}

}  // namespace quorlen
