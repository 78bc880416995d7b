#include "strip/papers.h"

#include <utility>

namespace quorlen {
namespace {

// Inch sizes rounded to the nearest millimetre.
constexpr Paper kPapers[] = {
    {"a3", "A3", 297, 420},
    {"a4", "A4", 210, 297},
    {"a5", "A5", 148, 210},
    {"letter", "Letter", 216, 279},
    {"legal", "Legal", 216, 356},
    {"10x15cm", "10 x 15 cm", 100, 150},
    {"13x18cm", "13 x 18 cm", 130, 180},
    {"4x6in", "4 x 6 in", 102, 152},
    {"5x7in", "5 x 7 in", 127, 178},
};

}  // namespace

std::span<const Paper> paperSizes() {
    return kPapers;
}

std::optional<std::pair<std::int32_t, std::int32_t>> paperSize(std::string_view name) {
    bool landscape = false;
    for (const auto& [suffix, turned] : {std::pair{std::string_view("-landscape"), true},
                                         std::pair{std::string_view("-portrait"), false}}) {
        if (name.ends_with(suffix)) {
            name.remove_suffix(suffix.size());
            landscape = turned;
            break;
        }
    }
    for (const Paper& paper : kPapers) {
        if (paper.name == name) {
            return landscape ? std::pair{paper.heightMm, paper.widthMm}
                             : std::pair{paper.widthMm, paper.heightMm};
        }
    }
    return std::nullopt;
}

std::string paperNames() {
    std::string names;
    for (const Paper& paper : kPapers) {
        names += (names.empty() ? "" : ", ") + std::string(paper.name);
    }
    return names;
}

}  // namespace quorlen
