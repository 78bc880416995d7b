#include "picturefiles/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "raster/error.h"

namespace quorlen {
namespace {

std::string describe(const std::filesystem::path& path, int error) {
    return "Cannot write file \"" + path.string() + "\". " + std::strerror(error);
}

std::string cannotCreate(const std::filesystem::path& path, int error) {
    return "Cannot create file \"" + path.string() + "\". " + std::strerror(error);
}

mode_t defaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

SafeFile::SafeFile(std::filesystem::path target) : m_target(std::move(target)) {
    std::filesystem::path folder = m_target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string pattern =
        (folder / std::string(".").append(m_target.filename().string()).append(".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw Error(cannotCreate(m_target, errno));
    }
    m_temporary = name.data();
    m_stream = ::fdopen(fd, "wb");
    if (m_stream == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(m_temporary.c_str());
        throw Error(cannotCreate(m_target, error));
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
    mode_t mode = defaultMode();
    struct stat existing {};
    if (perms) {
        mode = static_cast<mode_t>(*perms);
    } else if (::stat(m_target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    }
    const int fd = ::fileno(m_stream);
    if (std::fflush(m_stream) != 0 || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int error = errno;
        discard();
        throw Error(describe(m_target, error));
    }
    const int closed = std::fclose(m_stream);
    m_stream = nullptr;
    if (closed != 0 || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        discard();
        throw Error(describe(m_target, error));
    }
    m_temporary.clear();
    m_committed = true;
}

}  // namespace quorlen
