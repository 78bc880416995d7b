/*
 * Holds the table of named papers and looks sizes up in it; paperSizes and paperNames give them in
 * table order, and namedPaperSize builds on paperSize.
 */
#include "strip/papers.h"

#include <utility>

namespace quorlen {
namespace {

// paperSize returns these sizes as the upright ones, so each width must be under its height.
constexpr Paper kPapers[] = {
    {"a3", "A3", {2970, 4200}},
    {"a4", "A4", {2100, 2970}},
    {"a5", "A5", {1480, 2100}},
    {"letter", "Letter", {2159, 2794}},
    {"legal", "Legal", {2159, 3556}},
    {"10x15cm", "10 x 15 cm", {1000, 1500}},
    {"13x18cm", "13 x 18 cm", {1300, 1800}},
    {"4x6in", "4 x 6 in", {1016, 1524}},
    {"5x7in", "5 x 7 in", {1270, 1778}},
};

}  // namespace

std::span<const Paper> paperSizes() {
    return kPapers;
}

std::optional<PaperSize> paperSize(std::string_view name) {
    bool landscape = false;
    for (const auto& [suffix, turned] : {std::pair{std::string_view("-landscape"), true},
                                         std::pair{std::string_view("-portrait"), false}}) {
        // Only one suffix comes off, and the rest must match a table name exactly, letter case
        // included.
        if (name.ends_with(suffix)) {
            name.remove_suffix(suffix.size());
            landscape = turned;
            break;
        }
    }
    for (const Paper& paper : kPapers) {
        if (paper.name == name) {
            return landscape ? PaperSize{paper.size.heightTenthMm, paper.size.widthTenthMm}
                             : paper.size;
        }
    }
    return std::nullopt;
}

std::optional<PaperSize> namedPaperSize(std::string_view name, std::int32_t widthMm,
                                        std::int32_t heightMm) {
    const auto size = paperSize(name);
    // The comparison is in rounded millimetres: Letter's 2159 x 2794 tenths match 216 x 279, and
    // "letter-landscape" matches 279 x 216.
    if (!size || size->widthMm() != widthMm || size->heightMm() != heightMm) {
        return std::nullopt;
    }
    return size;
}

std::string paperNames() {
    std::string names;
    for (const Paper& paper : kPapers) {
        names += (names.empty() ? "" : ", ") + std::string(paper.name);
    }
    return names;
}

}  // namespace quorlen
