#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorlen {

// Where a writer puts the bytes of its file, in order, as it makes them: a file being written
// takes them as they come, so that a large page never stands in memory a second time as a file.
class ByteSink {
public:
    // Takes all the bytes or throws Error.
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;

protected:
    ~ByteSink() = default;
};

// Gathers the bytes in memory.
class MemorySink final : public ByteSink {
public:
    void write(const std::uint8_t* data, std::size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
    }
    std::vector<std::uint8_t> bytes;
};

}  // namespace quorlen
