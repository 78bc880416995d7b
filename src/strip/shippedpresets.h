#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorlen {

// A settings file that comes with the program (data/presets/NAME.conf), such as the film index
// prints: named by its file's name without ".conf", titled by its first "# " comment line.
struct ShippedPreset {
    std::string name;
    std::string title;
    std::filesystem::path file;
};

// The folder the shipped presets are read from: the sources' for a program of the build tree;
// else the installation's beside the program's folder; else the Debian package's.
std::filesystem::path shippedPresetFolder();

// The shipped presets, in name order; none when the folder holds none.
std::vector<ShippedPreset> shippedPresets();

// Their names, "a, b and c", for messages.
std::string shippedPresetNames();

// The file a settings name stands for. A name that is an existing file, or holds a slash, is a
// file (a user's own file always wins over a shipped preset of its name); any other names a
// shipped preset, and an unknown one throws Error listing the shipped names.
std::string settingsFileFor(const std::string& name);

}  // namespace quorlen
