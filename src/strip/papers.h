#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorlen {

// A paper size people print contact sheets on, upright (width under height), in whole
// millimetres as the custom page's fields hold them.
struct Paper {
    std::string_view name;   // for the command line: "a4", "4x6in"
    std::string_view label;  // for the window: "A4", "4 x 6 in"
    std::int32_t widthMm;
    std::int32_t heightMm;
};

std::span<const Paper> paperSizes();

// The width and height of a named paper: a name from the table, upright, or with
// "-landscape" (or "-portrait") after it; nothing for any other name.
std::optional<std::pair<std::int32_t, std::int32_t>> paperSize(std::string_view name);

// "a3, a4, ..." for messages and help.
std::string paperNames();

}  // namespace quorlen
