#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace quorlen {

// A file's modification time as `stat` gives it, in nanoseconds since the epoch: one number to
// compare, to tell a file or folder rewritten since it was last seen.
std::int64_t modifiedNanoseconds(const struct stat& status);

// A file opened for reading only when it is a regular one, without waiting: opening a FIFO
// would block until something wrote to it, and a FIFO or device has no end to read to. Throws
// Error "Cannot open file "NAME". REASON" when it cannot be opened or is not regular.
//
// Another program may shorten or rewrite the file while it is read. Every read within the size
// the file had when it was opened gets all its bytes or throws Error "Cannot read file "NAME".
// The file was shortened while it was read.", so that no reader trusts a length the file no
// longer holds; `checkUnchanged` tells, once a reading is done, whether what was read may mix
// two versions of the file.
class RegularFile {
public:
    explicit RegularFile(std::string_view name);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // The size when the file was opened.
    std::uint64_t size() const { return m_size; }
    // Up to `most` bytes from the start; fewer when the file is shorter.
    std::vector<std::uint8_t> read(std::uint64_t most);
    // Up to `count` bytes from `offset` into `into`, whatever was read before; how many were,
    // fewer only where the range passes the end the file had when it was opened.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count);
    // Throws Error "Cannot read file "NAME". The file was changed while it was read." when its
    // size or modification time is no longer what it was when it was opened.
    void checkUnchanged();
    // Whether a read or `checkUnchanged` found the file changed since it was opened.
    bool changed() const { return m_changed; }
    // Throws the Error of a read that finds the file shortened, for a reader that found so
    // itself.
    [[noreturn]] void shortenedWhileRead() { changedWhileRead("shortened"); }

private:
    [[noreturn]] void changedWhileRead(const char* how);

    std::string m_name;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::int64_t m_modified = 0;  // modifiedNanoseconds when opened
    bool m_changed = false;
};

}  // namespace quorlen
