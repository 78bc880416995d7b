/*
 * Turns strip settings into named text values and back, and formats and reads them as preset
 * files. On the way in, readWhole bounds the file's size and presetLines splits, trims and
 * unescapes; parsePresetText then hands on bare pairs, while readPresetSettings applies the lines
 * itself so that a refused value can be reported with its line number. Values are applied in input
 * order to a copy of the base settings, so a repeated name ends with its last accepted value, and
 * an Error leaves the caller's settings as they were.
 */
#include "strip/presets.h"

#include "raster/error.h"
#include "raster/limits.h"
#include "raster/regularfile.h"
#include "strip/settingstable.h"

namespace quorlen {
namespace {

std::string refusal(const SettingRow& row, std::string_view text) {
    return std::string(row.key) + " takes " + allowedValues(row) + ", not \"" + std::string(text) +
           "\"";
}

// One line of a preset file at a time, with its number for messages.
struct PresetLine {
    int number;
    std::string key;
    std::string value;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Line breaks and backslashes in a value are written as escapes, so that a value is one line;
// so are blanks at its ends, which reading would take for the space around "=".
std::string escaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Blanks need an escape only at the ends, since those inside are not trimmed: a space
        // followed by "a b" is written \sa b.
        const bool end = i == 0 || i + 1 == value.size();
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t' && end) {
            out += "\\t";
        } else if (c == ' ' && end) {
            out += "\\s";
        } else {
            out += c;
        }
    }
    return out;
}

// Any other backslash stands for itself, as files written by hand may hold one.
std::string unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash and its letter are consumed together, so an escaped backslash followed by n
        // gives a backslash and n, not a line break. A lone backslash at the end is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[i + 1]) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 's':
                out += ' ';
                break;
            default:
                // Skips the extra step below, so the next character is read in its own turn: \d
                // stays \d.
                out += value[i];
                continue;
        }
        ++i;
    }
    return out;
}

std::vector<PresetLine> presetLines(std::string_view text, const std::string& where) {
    // Left in place, the mark would hide a section header on the first line, which would then be
    // refused for having no "=".
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<PresetLine> lines;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Lines are split at \n, so a file with \r\n endings would otherwise leave a \r in each
        // value.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        while (!line.empty() && isBlank(line.front())) {
            line.remove_prefix(1);
        }
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') {
            continue;
        }
        // The first "=" divides the line, so a value may hold more of them, but a key cannot.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            throw Error(where + "line " + std::to_string(number) +
                        " is not a setting (name=value)");
        }
        std::string_view key = line.substr(0, equals);
        std::string_view value = line.substr(equals + 1);
        while (!key.empty() && isBlank(key.back())) {
            key.remove_suffix(1);
        }
        // Trimmed before unescaping, so that a leading \s or \t written by escaped() survives.
        // Blanks at the end of a value are kept.
        while (!value.empty() && isBlank(value.front())) {
            value.remove_prefix(1);
        }
        lines.push_back({number, std::string(key), unescaped(value)});
    }
    return lines;
}

std::string readWhole(const std::string& fileName) {
    RegularFile file(fileName);
    const std::uint64_t most = limits().maxPresetBytes;
    // Asking for one byte over the limit tells a file that is too large from one of exactly the
    // limit, without reading the rest.
    const std::vector<std::uint8_t> bytes = file.read(most + 1);
    if (bytes.size() > most) {
        throw Error("\"" + fileName + "\" is too large for a settings file");
    }
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

SettingValues settingValues(const StripSettings& settings) {
    SettingValues values;
    for (const SettingRow& row : settingRows()) {
        values.emplace_back(row.key, settingText(row, settings));
    }
    return values;
}

StripSettings applySettingValues(const SettingValues& values, StripSettings base, BadValue bad,
                                 std::vector<std::string>* unknown) {
    for (const auto& [name, text] : values) {
        const SettingRow* row = findSettingByKey(name);
        if (row == nullptr) {
            if (unknown != nullptr) {
                unknown->push_back(name);
            }
            continue;
        }
        // An unreadable value is passed over in silence with KeepDefault; unknown names above are
        // no error in either mode.
        if (!setSetting(*row, base, text) && bad == BadValue::Refuse) {
            throw Error(refusal(*row, text));
        }
    }
    return base;
}

std::string presetText(const StripSettings& settings) {
    std::string text = "[Quorlen]\n";
    for (const auto& [name, value] : settingValues(settings)) {
        text += name + "=" + escaped(value) + "\n";
    }
    return text;
}

SettingValues parsePresetText(std::string_view text) {
    SettingValues values;
    for (PresetLine& line : presetLines(text, "The settings file's ")) {
        values.emplace_back(std::move(line.key), std::move(line.value));
    }
    return values;
}

SettingValues readPresetFile(const std::string& fileName) {
    return parsePresetText(readWhole(fileName));
}

StripSettings readPresetSettings(const std::string& fileName, StripSettings base,
                                 std::vector<std::string>* unknown) {
    const std::string where = "\"" + fileName + "\", ";
    // The whole text is split first, so a line without "=" throws before any setting is applied.
    for (const PresetLine& line : presetLines(readWhole(fileName), where)) {
        const SettingRow* row = findSettingByKey(line.key);
        if (row == nullptr) {
            if (unknown != nullptr) {
                unknown->push_back(line.key);
            }
        } else if (!setSetting(*row, base, line.value)) {
            throw Error(where + "line " + std::to_string(line.number) + ": " +
                        refusal(*row, line.value));
        }
    }
    return base;
}

}  // namespace quorlen
