#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>

namespace quorlen {

// Writes a file through a temporary file in the target's folder that is renamed over the target
// only once it is complete and flushed to disk, so that a failed or interrupted write never
// leaves a damaged file where a good one was. Dropped without commit(), it removes the temporary.
class SafeFile {
public:
    // Throws Error when the temporary file cannot be created.
    explicit SafeFile(std::filesystem::path target);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    std::FILE* stream() const { return m_stream; }
    const std::filesystem::path& target() const { return m_target; }

    // Writes all bytes or throws Error.
    void write(const void* data, std::size_t size);
    // Flushes, syncs and renames over the target, giving it `perms` (or the target's current
    // permissions, or the usual ones for a new file). Throws Error on any failure.
    void commit(std::optional<std::filesystem::perms> perms = std::nullopt);

private:
    void discard() noexcept;

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::FILE* m_stream = nullptr;
    bool m_committed = false;
};

}  // namespace quorlen
