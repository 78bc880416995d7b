#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>

namespace quorlen {

// Writes a file so that a failed or interrupted write never leaves a damaged file where a good
// one was, and otherwise does what a plain write of the whole file would do:
// - the contents go to a temporary file beside the target, flushed to disk and renamed over it
//   only once complete; dropped without commit(), nothing changes;
// - a symbolic link is written through to its target and stays a link;
// - a file that is read-only for us is refused, as a plain write would be;
// - a file with other hard links, a file of another owner, and a file in a folder where no
//   temporary file can be made are written in place, from contents complete in memory, so that
//   they keep their inode, owner and links.
class SafeFile {
public:
    // Throws Error "Cannot create file "%s". %s" when the file cannot be written.
    explicit SafeFile(std::filesystem::path target);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    std::FILE* stream() const { return m_stream; }
    const std::filesystem::path& target() const { return m_target; }

    // Writes all bytes or throws Error.
    void write(const void* data, std::size_t size);
    // Puts the contents in place, giving the file `perms` (or the target's current permissions,
    // or those of a plain new file). Throws Error on any failure, leaving the target as it was.
    void commit(std::optional<std::filesystem::perms> perms = std::nullopt);

private:
    void discard() noexcept;
    void commitInPlace(std::optional<std::filesystem::perms> perms);
    void commitByRename(std::optional<std::filesystem::perms> perms);

    std::filesystem::path m_target;     // as given, for messages
    std::filesystem::path m_resolved;   // the file the links lead to
    std::filesystem::path m_temporary;  // empty when writing in place
    std::FILE* m_stream = nullptr;
    // Writing in place: the contents gather in memory until commit.
    char* m_buffer = nullptr;
    std::size_t m_bufferSize = 0;
    bool m_committed = false;
};

}  // namespace quorlen
