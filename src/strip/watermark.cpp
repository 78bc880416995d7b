/*
 * Finds a named section in an ELF executable through its section headers, reads the fixed-size
 * slot stored there and turns its bytes into the watermark text. findBrandSlot only reports where
 * the slot lies; ReadWatermarkOverride opens the file again to read it, and applyWatermarkOverride
 * chooses between the slot's text and the current watermark. Offsets and sizes read from the file
 * are compared with its length before anything is read through them.
 */
#include "strip/watermark.h"

#include <array>
#include <cstring>
#include <fstream>
#include <vector>

#include "raster/error.h"

namespace quorlen {
namespace {

// The section name table of any sane executable is far smaller than this.
constexpr std::uint64_t kMaxNameTable = 1u << 20;

// Starts at the highest byte, so the result does not depend on the machine's own byte order: the
// bytes 34 12 give 0x1234. At most 8 bytes fit.
std::uint64_t readLittle(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// The clear drops a failure or end-of-file state left by an earlier read, which would make this
// one fail as well. A short read also sets the fail state, so true means that all the bytes
// arrived.
bool readAt(std::ifstream& in, std::uint64_t offset, void* data, std::uint64_t size) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    return in.good();
}

struct SectionHeader {
    std::uint64_t name = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t type = 0;
};

constexpr std::uint32_t kNoBits = 8;  // a section that takes no room in the file

}  // namespace

std::optional<BrandSlot> findBrandSlot(const std::filesystem::path& executable) {
    std::ifstream in(executable, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end < 0) {
        return std::nullopt;
    }
    const auto fileSize = static_cast<std::uint64_t>(end);

    std::array<unsigned char, 64> header{};
    // 52 bytes are the whole header of a 32-bit file. The longer 64-bit header is read again
    // below, once byte 4 has told the two apart.
    if (!readAt(in, 0, header.data(), 52) || header[0] != 0x7F || header[1] != 'E' ||
        header[2] != 'L' || header[3] != 'F' || header[5] != 1 /* little-endian */) {
        return std::nullopt;
    }
    const bool wide = header[4] == 2;
    if (!wide && header[4] != 1) {
        return std::nullopt;
    }
    if (wide && !readAt(in, 0, header.data(), 64)) {
        return std::nullopt;
    }
    // Addresses take 8 bytes in the 64-bit header, so the same fields sit further on than in the
    // 32-bit one.
    const std::uint64_t tableOffset =
        wide ? readLittle(&header[40], 8) : readLittle(&header[32], 4);
    const std::uint64_t entrySize = readLittle(&header[wide ? 58 : 46], 2);
    const std::uint64_t count = readLittle(&header[wide ? 60 : 48], 2);
    const std::uint64_t namesIndex = readLittle(&header[wide ? 62 : 50], 2);
    const std::uint64_t minimumEntry = wide ? 64 : 40;
    // Subtracting from fileSize, once tableOffset is known to lie within it, avoids a sum that
    // could wrap. Count and entry size are 16-bit fields, so their product cannot overflow.
    if (count == 0 || namesIndex >= count || entrySize < minimumEntry || tableOffset > fileSize ||
        count * entrySize > fileSize - tableOffset) {
        return std::nullopt;
    }

    std::vector<unsigned char> table(count * entrySize);
    if (!readAt(in, tableOffset, table.data(), table.size())) {
        return std::nullopt;
    }
    auto section = [&](std::uint64_t i) {
        const unsigned char* p = &table[i * entrySize];
        SectionHeader s;
        s.name = readLittle(p, 4);
        s.type = static_cast<std::uint32_t>(readLittle(p + 4, 4));
        s.offset = wide ? readLittle(p + 24, 8) : readLittle(p + 16, 4);
        s.size = wide ? readLittle(p + 32, 8) : readLittle(p + 20, 4);
        return s;
    };

    const SectionHeader names = section(namesIndex);
    if (names.size == 0 || names.size > kMaxNameTable || names.offset > fileSize ||
        names.size > fileSize - names.offset) {
        return std::nullopt;
    }
    std::vector<char> nameTable(names.size);
    if (!readAt(in, names.offset, nameTable.data(), nameTable.size())) {
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const SectionHeader s = section(i);
        if (s.name >= nameTable.size()) {
            continue;
        }
        const char* begin = &nameTable[s.name];
        const auto available = nameTable.size() - s.name;
        // Bounded by what is left of the table, so a last name without its closing zero does not
        // run past the buffer.
        const std::string_view name(begin, ::strnlen(begin, available));
        if (name != kBrandSectionName) {
            continue;
        }
        // The first section of this name decides: if it is too small or has no bytes in the file,
        // the search ends without trying another.
        if (s.type == kNoBits || s.size < kBrandSlotSize || s.offset > fileSize ||
            kBrandSlotSize > fileSize - s.offset) {
            return std::nullopt;
        }
        return BrandSlot{s.offset, s.size};
    }
    return std::nullopt;
}

std::string ReadWatermarkOverride(const std::filesystem::path& executable) {
    std::string slot(kBrandSlotSize, '\0');
    const auto where = findBrandSlot(executable);
    if (!where) {
        return slot;
    }
    std::ifstream in(executable, std::ios::binary);
    // A failed read may have filled part of the slot, so a fresh all-zero string is returned
    // instead.
    if (!in || !readAt(in, where->offset, slot.data(), kBrandSlotSize)) {
        return std::string(kBrandSlotSize, '\0');
    }
    return slot;
}

std::string applyWatermarkOverride(std::string_view slot, std::string_view watermark) {
    // This test comes before the trimming, which removes zeros too. A slot holding only spaces
    // passes it and gives an empty watermark, not the current one.
    if (slot.empty() || slot.front() == '\0') {
        return std::string(watermark);
    }
    // Without the cast, bytes above 127 would be negative where char is signed, and letters of
    // UTF-8 text would be trimmed.
    auto trimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!slot.empty() && trimmed(slot.front())) {
        slot.remove_prefix(1);
    }
    while (!slot.empty() && trimmed(slot.back())) {
        slot.remove_suffix(1);
    }
    return std::string(slot);
}

}  // namespace quorlen
