#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "strip/stripsettings.h"

namespace quorlen {

// Every setting of a strip as a named text value, in a fixed order: what a preset file holds
// and what the window keeps between runs.
using SettingValues = std::vector<std::pair<std::string, std::string>>;
SettingValues settingValues(const StripSettings& settings);

// How a value that cannot be read is treated.
enum class BadValue {
    Refuse,      // Error naming the setting and the values it takes
    KeepDefault  // the setting keeps its value in `base`
};

// The settings that named values give over `base`. Names that are not settings are skipped and
// listed in `unknown`.
StripSettings applySettingValues(const SettingValues& values, StripSettings base, BadValue bad,
                                 std::vector<std::string>* unknown = nullptr);

// A preset file: "[Quorlen]" and one "name=value" line per setting, UTF-8. Line breaks,
// backslashes and blanks at the ends of a value are written as \n, \r, \\, \s and \t.
std::string presetText(const StripSettings& settings);
// The named values of a preset file's text; lines that are blank, comments (# or ;) or section
// headers are skipped, as are a byte-order mark and blanks around "=". Throws Error naming the
// line that is none of these and has no "=".
SettingValues parsePresetText(std::string_view text);

// The named values of a preset file, reading no more than the limits allow a settings file. Throws
// Error when it cannot be read, is larger, or holds a line that is not a setting.
SettingValues readPresetFile(const std::string& fileName);

// The settings a preset file gives over `base`. Names that are not settings are skipped and
// listed in `unknown`; a value that is not one of its setting's is an Error naming the file,
// the line and the values the setting takes.
StripSettings readPresetSettings(const std::string& fileName, StripSettings base,
                                 std::vector<std::string>* unknown = nullptr);

}  // namespace quorlen
