#pragma once

#include <filesystem>
#include <string_view>

namespace quorlen {

// Writes a copy of `input` whose branding slot holds `text` (at most 40 bytes, zero-padded).
// Throws Error when the input has no slot, the text is too long, or a file cannot be read or
// written.
void writeBrandedCopy(const std::filesystem::path& input, const std::filesystem::path& output,
                      std::string_view text);

}  // namespace quorlen
