#include "strip/presets.h"

#include <array>
#include <charconv>
#include <fstream>
#include <functional>
#include <optional>

#include "raster/error.h"
#include "strip/units.h"

namespace quorlen {
namespace {

template <typename E, std::size_t N>
using Names = std::array<std::pair<E, std::string_view>, N>;

constexpr Names<PageMode, 4> kPageModes{{{PageMode::A4Landscape, "a4-landscape"},
                                         {PageMode::A4Portrait, "a4-portrait"},
                                         {PageMode::Custom, "custom"},
                                         {PageMode::Single, "single"}}};
constexpr Names<PhotoBorder, 4> kBorders{{{PhotoBorder::None, "none"},
                                          {PhotoBorder::Raised, "raised"},
                                          {PhotoBorder::Sunken, "sunken"},
                                          {PhotoBorder::Plain, "plain"}}};
constexpr Names<PhotoLabel, 4> kLabels{{{PhotoLabel::Nothing, "nothing"},
                                        {PhotoLabel::Serial, "serial"},
                                        {PhotoLabel::FileName, "filename"},
                                        {PhotoLabel::DateTaken, "date"}}};

template <typename E, std::size_t N>
std::string nameOf(const Names<E, N>& names, E value) {
    for (const auto& [v, name] : names) {
        if (v == value) {
            return std::string(name);
        }
    }
    return std::string(names.front().second);
}

template <typename E, std::size_t N>
std::optional<E> valueOf(const Names<E, N>& names, std::string_view text) {
    for (const auto& [v, name] : names) {
        if (name == text) {
            return v;
        }
    }
    return std::nullopt;
}

std::string yesNo(bool on) {
    return on ? "yes" : "no";
}
std::optional<bool> readYesNo(std::string_view text) {
    if (text == "yes") {
        return true;
    }
    if (text == "no") {
        return false;
    }
    return std::nullopt;
}

std::optional<Colour> readColour(std::string_view text) {
    if (auto ident = IdentToColor(text)) {
        return ident;
    }
    std::uint32_t value = 0;
    if (text.size() == 9 && text[0] == '$' &&
        std::from_chars(text.data() + 1, text.data() + 9, value, 16).ptr == text.data() + 9) {
        return Colour(value);
    }
    return std::nullopt;
}

// A font as "face, points, bold italic underline strikeout, colour".
std::string fontText(const RasterFont& f) {
    std::string style;
    for (const auto& [on, word] :
         {std::pair{f.bold, "bold"}, std::pair{f.italic, "italic"},
          std::pair{f.underline, "underline"}, std::pair{f.strikeOut, "strikeout"}}) {
        if (on) {
            style += (style.empty() ? "" : " ") + std::string(word);
        }
    }
    return f.face + ", " + std::to_string(f.size()) + ", " + style + ", " + ColorToString(f.colour);
}

std::optional<RasterFont> readFont(std::string_view text, RasterFont font) {
    std::vector<std::string_view> pieces;
    while (true) {
        const auto comma = text.find(", ");
        pieces.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 2);
    }
    const auto points = pieces.size() == 4 ? parseInt32(pieces[1]) : std::nullopt;
    const auto colour = pieces.size() == 4 ? readColour(pieces[3]) : std::nullopt;
    if (!points || *points < 1 || *points > 1000 || !colour || pieces[0].empty()) {
        return std::nullopt;
    }
    font.face = std::string(pieces[0]);
    font.setSize(*points);
    font.colour = *colour;
    font.bold = font.italic = font.underline = font.strikeOut = false;
    std::string_view style = pieces[2];
    while (!style.empty()) {
        const auto space = style.find(' ');
        const std::string_view word = style.substr(0, space);
        if (word == "bold") {
            font.bold = true;
        } else if (word == "italic") {
            font.italic = true;
        } else if (word == "underline") {
            font.underline = true;
        } else if (word == "strikeout") {
            font.strikeOut = true;
        } else {
            return std::nullopt;
        }
        style.remove_prefix(space == std::string_view::npos ? style.size() : space + 1);
    }
    return font;
}

// One setting: its name, how it is written, and how it is read into the settings (false when
// the text is no value of it).
struct Field {
    std::string_view name;
    std::function<std::string(const StripSettings&)> write;
    std::function<bool(StripSettings&, std::string_view)> read;
};

template <typename T>
bool assign(T& target, const std::optional<T>& value) {
    if (value) {
        target = *value;
    }
    return value.has_value();
}

std::optional<std::int32_t> inRange(std::string_view text, std::int32_t lo, std::int32_t hi) {
    const auto value = parseInt32(text);
    return value && *value >= lo && *value <= hi ? value : std::nullopt;
}

const std::vector<Field>& fields() {
    using S = StripSettings;
    static const std::vector<Field> table = {
        {"page", [](const S& s) { return nameOf(kPageModes, s.mode); },
         [](S& s, std::string_view t) { return assign(s.mode, valueOf(kPageModes, t)); }},
        {"width-mm", [](const S& s) { return std::to_string(s.customWidthMm); },
         [](S& s, std::string_view t) { return assign(s.customWidthMm, inRange(t, 0, 100000)); }},
        {"height-mm", [](const S& s) { return std::to_string(s.customHeightMm); },
         [](S& s, std::string_view t) { return assign(s.customHeightMm, inRange(t, 0, 100000)); }},
        {"columns", [](const S& s) { return s.columnsText; },
         [](S& s, std::string_view t) {
             return parseInt32(t) ? (s.columnsText = std::string(t), true) : false;
         }},
        {"cell", [](const S& s) { return s.cellText; },
         [](S& s, std::string_view t) {
             return parseInt32(t) ? (s.cellText = std::string(t), true) : false;
         }},
        {"spacer", [](const S& s) { return std::to_string(s.spacer); },
         [](S& s, std::string_view t) { return assign(s.spacer, inRange(t, 1, 20)); }},
        {"single-row", [](const S& s) { return yesNo(s.singleRow); },
         [](S& s, std::string_view t) { return assign(s.singleRow, readYesNo(t)); }},
        {"background", [](const S& s) { return ColorToString(s.backColour); },
         [](S& s, std::string_view t) { return assign(s.backColour, readColour(t)); }},
        {"tile", [](const S& s) { return yesNo(s.doTile); },
         [](S& s, std::string_view t) { return assign(s.doTile, readYesNo(t)); }},
        {"tile-file", [](const S& s) { return s.tileFile; },
         [](S& s, std::string_view t) { return (s.tileFile = std::string(t), true); }},
        {"border", [](const S& s) { return nameOf(kBorders, s.border); },
         [](S& s, std::string_view t) { return assign(s.border, valueOf(kBorders, t)); }},
        {"border-colour", [](const S& s) { return ColorToString(s.borderColour); },
         [](S& s, std::string_view t) { return assign(s.borderColour, readColour(t)); }},
        {"label", [](const S& s) { return nameOf(kLabels, s.label); },
         [](S& s, std::string_view t) { return assign(s.label, valueOf(kLabels, t)); }},
        {"text-font", [](const S& s) { return fontText(s.textFont); },
         [](S& s, std::string_view t) { return assign(s.textFont, readFont(t, s.textFont)); }},
        {"caption-font", [](const S& s) { return fontText(s.captionFont); },
         [](S& s, std::string_view t) {
             return assign(s.captionFont, readFont(t, s.captionFont));
         }},
        {"add-caption", [](const S& s) { return yesNo(s.addCaption); },
         [](S& s, std::string_view t) { return assign(s.addCaption, readYesNo(t)); }},
        {"caption", [](const S& s) { return s.caption; },
         [](S& s, std::string_view t) { return (s.caption = std::string(t), true); }},
        {"page-number", [](const S& s) { return yesNo(s.pageNumber); },
         [](S& s, std::string_view t) { return assign(s.pageNumber, readYesNo(t)); }},
        {"sharpen", [](const S& s) { return yesNo(s.sharpen); },
         [](S& s, std::string_view t) { return assign(s.sharpen, readYesNo(t)); }},
        {"filter",
         [](const S& s) {
             return s.filter >= 0 && s.filter < static_cast<int>(kFilterNames.size())
                        ? std::string(kFilterNames[static_cast<std::size_t>(s.filter)])
                        : std::string(kFilterNames[kDefaultFilter]);
         },
         [](S& s, std::string_view t) {
             const int index = filterIndex(t);
             return index >= 0 ? (s.filter = index, true) : false;
         }},
        {"resolution",
         [](const S& s) {
             return s.resolution > 0 ? std::to_string(s.resolution) : std::string("screen");
         },
         [](S& s, std::string_view t) {
             if (t == "screen") {
                 s.resolution = 0;
                 return true;
             }
             return assign(s.resolution,
                           inRange(t, kLowestPrintResolution, kHighestPrintResolution));
         }},
        {"relative-links", [](const S& s) { return yesNo(s.relativeLinks); },
         [](S& s, std::string_view t) { return assign(s.relativeLinks, readYesNo(t)); }},
        {"upright", [](const S& s) { return yesNo(s.upright); },
         [](S& s, std::string_view t) { return assign(s.upright, readYesNo(t)); }},
        {"copy", [](const S& s) { return yesNo(s.copyToClipboard); },
         [](S& s, std::string_view t) { return assign(s.copyToClipboard, readYesNo(t)); }},
        {"view-in-window", [](const S& s) { return yesNo(s.viewInWindow); },
         [](S& s, std::string_view t) { return assign(s.viewInWindow, readYesNo(t)); }},
        {"image-map", [](const S& s) { return yesNo(s.writeImageMap); },
         [](S& s, std::string_view t) { return assign(s.writeImageMap, readYesNo(t)); }},
    };
    return table;
}

}  // namespace

SettingValues settingValues(const StripSettings& settings) {
    SettingValues values;
    for (const Field& field : fields()) {
        values.emplace_back(field.name, field.write(settings));
    }
    return values;
}

StripSettings applySettingValues(const SettingValues& values, StripSettings base, BadValue bad,
                                 std::vector<std::string>* unknown) {
    for (const auto& [name, text] : values) {
        const Field* field = nullptr;
        for (const Field& f : fields()) {
            if (f.name == name) {
                field = &f;
            }
        }
        if (field == nullptr) {
            if (unknown != nullptr) {
                unknown->push_back(name);
            }
            continue;
        }
        StripSettings attempt = base;
        if (field->read(attempt, text)) {
            base = std::move(attempt);
        } else if (bad == BadValue::Refuse) {
            throw Error("Bad value \"" + text + "\" for setting " + name);
        }
    }
    return base;
}

std::string presetText(const StripSettings& settings) {
    std::string text = "[Quorlen]\n";
    for (const auto& [name, value] : settingValues(settings)) {
        text += name + "=" + value + "\n";
    }
    return text;
}

SettingValues readPresetFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        throw Error("Cannot open file \"" + fileName + "\".");
    }
    std::string text(kMaxPresetBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxPresetBytes) {
        throw Error("\"" + fileName + "\" is too large for a settings file");
    }
    return parsePresetText(text);
}

SettingValues parsePresetText(std::string_view text) {
    SettingValues values;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            throw Error("Line " + std::to_string(number) +
                        " of the settings file is not a setting");
        }
        values.emplace_back(std::string(line.substr(0, equals)),
                            std::string(line.substr(equals + 1)));
    }
    return values;
}

}  // namespace quorlen
