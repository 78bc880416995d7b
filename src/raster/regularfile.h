#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// A file opened for reading only when it is a regular one, without waiting: opening a FIFO
// would block until something wrote to it, and a FIFO or device has no end to read to. Throws
// Error "Cannot open file "NAME". REASON" when it cannot be opened or is not regular.
class RegularFile {
public:
    explicit RegularFile(std::string_view name);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    std::uint64_t size() const { return m_size; }
    // Up to `most` bytes from the start; fewer when the file is shorter (or shrank).
    std::vector<std::uint8_t> read(std::uint64_t most);
    // Up to `count` bytes from `offset` into `into`, whatever was read before; how many were.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count);

private:
    std::string m_name;
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

}  // namespace quorlen
