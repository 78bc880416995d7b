/*
 * Locates the folder of presets that ship with the program, lists them, and turns a name given by
 * the user into a settings file's path. The folder is worked out from where the running executable
 * lies, and the listing reads it afresh on each call, since nothing is cached. Both the name
 * lookup and the sentence of names are built on that listing. A folder that can't be opened yields
 * an empty list, so the lookup's error is where a user hears of it.
 */
#include "strip/shippedpresets.h"

#include <algorithm>
#include <system_error>

#include "raster/error.h"
#include "raster/limits.h"
#include "raster/regularfile.h"
#include "strip/settingstable.h"

// Where the presets are (set by the build), as the modules are found.
#ifndef QUORLEN_BUILD_TREE
#define QUORLEN_BUILD_TREE ""
#define QUORLEN_PRESET_SOURCE_DIR ""
#endif
#ifndef QUORLEN_PRESET_RELATIVE_DIR
#define QUORLEN_PRESET_RELATIVE_DIR "../share/quorlen/presets"
#endif
#ifndef QUORLEN_PRESET_PACKAGE_DIR
#define QUORLEN_PRESET_PACKAGE_DIR "/usr/share/quorlen/presets"
#endif

namespace quorlen {
namespace {

constexpr std::string_view kPresetExtension = ".conf";
// Far more than ship; a folder that holds more is not ours to list whole.
constexpr std::size_t kMostShippedPresets = 200;

std::filesystem::path programFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty path stands for failure; the caller tests for it before building on the folder.
    return error ? std::filesystem::path() : self.parent_path();
}

bool isFolder(const std::filesystem::path& place) {
    std::error_code error;
    return std::filesystem::is_directory(place, error);
}

// The first "# " line of the file, else its name.
std::string titleOf(const std::filesystem::path& file, const std::string& name) {
    try {
        RegularFile opened(file.string());
        const std::vector<std::uint8_t> bytes = opened.read(limits().maxPresetBytes);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Without a newline, find gives npos and substr takes the whole text as the line.
        const std::string_view line = text.substr(0, text.find('\n'));
        if (line.starts_with("# ")) {
            std::string title(line.substr(2));
            while (!title.empty() && (title.back() == '\r' || title.back() == ' ')) {
                title.pop_back();
            }
            if (!title.empty()) {
                return title;
            }
        }
    } catch (const Error&) {
        // Listed by its name; reading it later says what is wrong with it.
    }
    // Reached for a file without a "# " first line, with a blank title, or that raised Error.
    return name;
}

}  // namespace

std::filesystem::path shippedPresetFolder() {
    const std::filesystem::path folder = programFolder();
    const std::string_view buildTree = QUORLEN_BUILD_TREE;
    if (!buildTree.empty() && folder.string().starts_with(buildTree)) {
        return QUORLEN_PRESET_SOURCE_DIR;
    }
    if (!folder.empty()) {
        // The ".." is resolved on the text alone: /usr/bin with ../share/quorlen/presets gives
        // /usr/share/quorlen/presets.
        const std::filesystem::path installed =
            (folder / QUORLEN_PRESET_RELATIVE_DIR).lexically_normal();
        if (isFolder(installed)) {
            return installed;
        }
    }
    return QUORLEN_PRESET_PACKAGE_DIR;
}

std::vector<ShippedPreset> shippedPresets() {
    std::vector<ShippedPreset> presets;
    std::error_code error;
    // With an error code the constructor doesn't throw; a missing folder sets it and the loop
    // never starts.
    std::filesystem::directory_iterator entries(shippedPresetFolder(), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path& file = entries->path();
        const std::string fileName = file.filename().string();
        if (!fileName.ends_with(kPresetExtension) || !entries->is_regular_file(error)) {
            continue;
        }
        // "sepia.conf" becomes "sepia"; a file called just ".conf" leaves nothing and is skipped.
        std::string name = fileName.substr(0, fileName.size() - kPresetExtension.size());
        if (name.empty()) {
            continue;
        }
        // The title stays empty until the list is sorted and the loop below opens each file.
        presets.push_back({name, {}, file});
        if (presets.size() == kMostShippedPresets) {
            break;
        }
    }
    std::ranges::sort(presets, {}, &ShippedPreset::name);
    for (ShippedPreset& preset : presets) {
        preset.title = titleOf(preset.file, preset.name);
    }
    return presets;
}

std::string shippedPresetNames() {
    const std::vector<ShippedPreset> presets = shippedPresets();
    // These views point into the presets, which must stay alive and unchanged until the sentence
    // is built.
    std::vector<std::string_view> names;
    for (const ShippedPreset& preset : presets) {
        names.push_back(preset.name);
    }
    return namesInWords(names, "and");
}

std::string settingsFileFor(const std::string& name) {
    std::error_code error;
    // A slash marks a path, returned without checking that it exists. A bare name prefers an
    // existing file in the working directory over a preset of the same name.
    if (name.find('/') != std::string::npos || std::filesystem::exists(name, error)) {
        return name;
    }
    for (const ShippedPreset& preset : shippedPresets()) {
        if (preset.name == name) {
            return preset.file.string();
        }
    }
    const std::string names = shippedPresetNames();
    throw Error("\"" + name + "\" is neither a settings file nor a shipped preset" +
                (names.empty() ? std::string(" (none are installed)")
                               : "; the shipped presets are " + names));
}

}  // namespace quorlen
