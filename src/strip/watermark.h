#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorlen {

inline constexpr std::string_view kDefaultWatermark = "Created with QUORLEN";

// The branding slot: a zero-filled section of its own in every program that links the slot
// object, so that a branded copy can be made by writing into the file without relinking.
inline constexpr std::size_t kBrandSlotSize = 40;
inline constexpr std::string_view kBrandSectionName = ".quorlen_brand";

struct BrandSlot {
    std::uint64_t offset = 0;  // byte offset in the file
    std::uint64_t size = 0;
};

// Finds the slot through the ELF section headers; nothing for a file that is not a well-formed
// little-endian ELF file or has no slot.
std::optional<BrandSlot> findBrandSlot(const std::filesystem::path& executable);

// The 40 bytes of the slot; all zero when the file cannot be opened or has no slot, which keeps
// the default watermark.
std::string ReadWatermarkOverride(const std::filesystem::path& executable = "/proc/self/exe");

// The watermark that a slot gives: the slot's text with every character of code 32 or less
// removed from both ends, or the current watermark when the slot's first byte is zero.
std::string applyWatermarkOverride(std::string_view slot, std::string_view watermark);

}  // namespace quorlen
