// The names of what photographs record that the program uses without reading any file: colour
// labels and cameras, and recorded text as it is compared.
#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "picturefiles/metadata.h"

namespace quorlen {
namespace {

// Each name stands at the numeric value of its ColourLabel. Both lookups at the end of the file
// cast between position and label, so a reordering here must be matched in the enum.
constexpr std::array<std::string_view, 5> kLabelNames = {"red", "yellow", "green", "blue",
                                                         "purple"};

// Works byte by byte, which suits the ASCII names it is compared with; keywords go through
// sameWords instead. The cast to unsigned char matters, since std::tolower is undefined for
// negative values.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Words of a maker's name that say what kind of company it is, which nobody says of a camera.
bool companyWord(std::string word) {
    // Only trailing marks go: "Corp." becomes "Corp", but "CO.,LTD." keeps its inner ones as
    // "CO.,LTD", hence the two joined spellings compared below. A word of nothing but marks ends
    // up empty and counts as a company word.
    while (!word.empty() && (word.back() == ',' || word.back() == '.')) {
        word.pop_back();
    }
    static constexpr std::string_view kWords[] = {
        "camera",      "co",      "company", "corp", "corporation", "electric",
        "electronics", "imaging", "inc",     "ltd",  "optical",     "techwin"};
    const std::string lower = lowerCase(word);
    return lower.empty() || std::ranges::find(kWords, lower) != std::end(kWords) ||
           lower == "co.,ltd" || lower == "co,ltd";
}

// A hierarchical keyword's levels, each trimmed, the empty ones left out ("People| Anna|").
std::vector<QString> keywordLevels(std::string_view path) {
    std::vector<QString> levels;
    while (true) {
        const auto bar = path.find('|');
        // Without a further bar, substr takes all that is left, so the last level is handled here
        // before the loop returns.
        if (const std::string level = trimmedField(path.substr(0, bar)); !level.empty()) {
            levels.push_back(QString::fromStdString(level));
        }
        if (bar == std::string_view::npos) {
            return levels;
        }
        path.remove_prefix(bar + 1);
    }
}

// QString folds the case of letters beyond ASCII too, which is why keywords are converted before
// they are compared.
bool sameWords(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// The plain keywords come first, as recorded, then the last level of each hierarchical one unless
// that word is already there: "Anna" with "People|anna" and "Places|Rome" gives "Anna", "Rome".
std::vector<std::string> shownKeywords(const PhotoMetadata& metadata) {
    std::vector<std::string> shown = metadata.keywords;
    std::vector<QString> seen;
    for (const std::string& keyword : shown) {
        seen.push_back(QString::fromStdString(keyword));
    }
    for (const std::string& path : metadata.hierarchicalKeywords) {
        const std::vector<QString> levels = keywordLevels(path);
        if (levels.empty() || std::ranges::any_of(seen, [&](const QString& keyword) {
                return sameWords(keyword, levels.back());
            })) {
            continue;
        }
        // Remembered as well, so that two paths ending in the same word add it once.
        seen.push_back(levels.back());
        shown.push_back(levels.back().toStdString());
    }
    return shown;
}

bool hasKeyword(const PhotoMetadata& metadata, std::string_view wanted) {
    const std::vector<QString> path = keywordLevels(wanted);
    if (path.empty()) {
        return false;
    }
    // Decided by the bar, not by the number of levels: "People|" has one level but is still a
    // path, and matches whatever is filed under a top level "People", while "People" must be a
    // plain keyword or a last level.
    const bool word = wanted.find('|') == std::string_view::npos;
    if (word && std::ranges::any_of(metadata.keywords, [&](const std::string& keyword) {
            return sameWords(QString::fromStdString(trimmedField(keyword)), path.front());
        })) {
        return true;
    }
    return std::ranges::any_of(metadata.hierarchicalKeywords, [&](const std::string& keyword) {
        const std::vector<QString> levels = keywordLevels(keyword);
        if (word) {
            return !levels.empty() && sameWords(levels.back(), path.front());
        }
        // A path matches from the top down: "Places|Italy" finds "Places|Italy|Rome" but not
        // "World|Places|Italy". The size is tested first because std::equal reads as many levels
        // as the path has.
        return levels.size() >= path.size() &&
               std::equal(path.begin(), path.end(), levels.begin(), sameWords);
    });
}

// Strips NUL bytes as well as white space from both ends; those inside the text stay. Text of
// blanks alone gives an empty string.
std::string trimmedField(std::string_view text) {
    const auto blank = [](char c) {
        return c == '\0' || std::isspace(static_cast<unsigned char>(c));
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The camera as people name it: Canon writes "Canon" and "Canon EOS R5", Nikon "NIKON
// CORPORATION" and "NIKON D850", Kodak "EASTMAN KODAK COMPANY" and "KODAK CX7530 ZOOM DIGITAL
// CAMERA": the company words go, and the make with them where the model begins with one of its
// words.
std::string cameraName(std::string_view makeText, std::string_view modelText) {
    std::string make = trimmedField(std::string(makeText));
    const std::string model = trimmedField(std::string(modelText));
    std::vector<std::string> words;
    for (std::size_t at = 0; at < make.size();) {
        const std::size_t end = std::min(make.find(' ', at), make.size());
        if (end > at) {
            words.push_back(make.substr(at, end - at));
        }
        at = end + 1;
    }
    // The first word always stays, so a make consisting only of company words does not vanish.
    while (words.size() > 1 && companyWord(words.back())) {
        words.pop_back();
    }
    make.clear();
    for (const std::string& word : words) {
        make += (make.empty() ? "" : " ") + word;
    }
    if (make.empty() || model.empty()) {
        return model.empty() ? make : model;
    }
    const std::string lowerModel = lowerCase(model);
    for (const std::string& word : words) {
        const std::string lowerWord = lowerCase(word);
        // The make's word must end where the model's first word does, at a space, a hyphen or the
        // end: "Canon" matches "Canon EOS R5" but would not match "Canonet".
        if (lowerModel.starts_with(lowerWord) &&
            (lowerModel.size() == lowerWord.size() || lowerModel[lowerWord.size()] == ' ' ||
             lowerModel[lowerWord.size()] == '-')) {
            return model;
        }
    }
    return make + " " + model;
}

std::string_view colourLabelName(ColourLabel label) {
    // A value outside the table, a negative one included once cast, gives an empty name.
    const auto at = static_cast<std::size_t>(label);
    return at < kLabelNames.size() ? kLabelNames[at] : std::string_view();
}

std::optional<ColourLabel> colourLabelNamed(std::string_view name) {
    const std::string lower = lowerCase(trimmedField(name));
    for (std::size_t i = 0; i < kLabelNames.size(); ++i) {
        if (lower == kLabelNames[i]) {
            return static_cast<ColourLabel>(i);
        }
    }
    // Other names accepted for purple; colourLabelName gives such a label back as "purple".
    if (lower == "magenta" || lower == "violet") {
        return ColourLabel::Purple;
    }
    return std::nullopt;
}

}  // namespace quorlen
