/*
 * Reads the input whole, replaces the branding slot in memory and writes the result through
 * SafeFile, with the input's permissions given at the commit. The checks come first, so a refused
 * text or input leaves the output untouched.
 */
#include "cli/brandedcopy.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "picturefiles/safefile.h"
#include "raster/error.h"
#include "strip/watermark.h"

namespace quorlen {

void writeBrandedCopy(const std::filesystem::path& input, const std::filesystem::path& output,
                      std::string_view text) {
    if (text.size() > kBrandSlotSize) {
        throw Error("The branding text is longer than 40 bytes");
    }
    const auto where = findBrandSlot(input);
    if (!where) {
        throw Error("\"" + input.string() + "\" has no branding slot");
    }
    std::ifstream in(input, std::ios::binary | std::ios::ate);
    const auto size = in.tellg();
    // A failed open makes tellg return -1; the buffer is then empty and the stream check below
    // throws.
    std::vector<char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in || bytes.size() < where->offset + kBrandSlotSize) {
        throw Error("Cannot read file \"" + input.string() + "\"");
    }
    // Clears the whole slot first, so a 5-byte text is followed by 35 zero bytes and nothing of an
    // earlier, longer text remains.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(where->offset), kBrandSlotSize, '\0');
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(where->offset));

    SafeFile file(output);
    file.write(bytes.data(), bytes.size());
    std::error_code ignored;
    file.commit(std::filesystem::status(input, ignored).permissions());
}

}  // namespace quorlen
