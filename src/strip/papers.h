#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorlen {

// A paper's sides in tenths of a millimetre, which hold inch papers exactly (an inch is 254).
struct PaperSize {
    std::int32_t widthTenthMm = 0;
    std::int32_t heightTenthMm = 0;

    // To the nearest millimetre, as the custom page's fields hold them.
    std::int32_t widthMm() const { return (widthTenthMm + 5) / 10; }
    std::int32_t heightMm() const { return (heightTenthMm + 5) / 10; }
    double widthPoints() const { return widthTenthMm * 72.0 / 254.0; }
    double heightPoints() const { return heightTenthMm * 72.0 / 254.0; }

    friend bool operator==(const PaperSize&, const PaperSize&) = default;
};

// A paper size people print contact sheets on, upright (width under height).
struct Paper {
    std::string_view name;   // for the command line: "a4", "4x6in"
    std::string_view label;  // for the window: "A4", "4 x 6 in"
    PaperSize size;
};

std::span<const Paper> paperSizes();

// The size of a named paper: a name from the table, upright, or with "-landscape" (or
// "-portrait") after it; nothing for any other name.
std::optional<PaperSize> paperSize(std::string_view name);

// The paper's exact size when the custom page's millimetres are still those the paper named
// filled in; nothing when they were changed since, or for no paper.
std::optional<PaperSize> namedPaperSize(std::string_view name, std::int32_t widthMm,
                                        std::int32_t heightMm);

// "a3, a4, ..." for messages and help.
std::string paperNames();

}  // namespace quorlen
