/*
 * Finds the XMP file that goes with a photograph, trying the cheapest way first. sidecarOf probes
 * exact spellings on disk and returns at the first hit, so the folder is listed only when they all
 * fail. It then takes the folder's sorted .xmp names from one SidecarNames shared by the whole
 * process and compares them without regard to letter case. A mutex guards that cache's map, while
 * the lists it hands out are constant and can be read after the lock is released.
 */
#include "picturefiles/sidecars.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "picturefiles/registry.h"
#include "raster/limits.h"
#include "raster/regularfile.h"

namespace quorlen {
namespace {

// Letters A to Z in either case, as the file systems of cameras' cards compare names.
bool sameNameAnyCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

// The names ending in ".xmp", in any letter case, of each folder whose photographs were read,
// listed again when the folder changes: one listing serves all its photographs.
class SidecarNames {
public:
    // Nothing for a folder of more entries than the limits allow, or none that can be read.
    std::shared_ptr<const std::vector<std::string>> of(const std::filesystem::path& folder) {
        struct stat status {};
        if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            return std::make_shared<const std::vector<std::string>>();
        }
        const std::lock_guard lock(m_mutex);
        Listing& listing = m_folders[folder.string()];
        // Device and inode catch another folder that now stands at the same path. The status is
        // read before the listing, so the stored time is never newer than the names it vouches
        // for.
        if (!listing.listed || listing.device != status.st_dev || listing.inode != status.st_ino ||
            listing.modified != modifiedNanoseconds(status)) {
            listing = Listing{true, status.st_dev, status.st_ino, modifiedNanoseconds(status),
                              std::make_shared<const std::vector<std::string>>(list(folder))};
        }
        // Taken before the map may be cleared, because listing refers into it; the shared pointer
        // keeps the names alive for the caller.
        std::shared_ptr<const std::vector<std::string>> names = listing.names;
        constexpr std::size_t kMostFolders = 64;  // runs over many folders keep the last few
        // The 65th folder empties the whole map, its own entry included.
        if (m_folders.size() > kMostFolders) {
            m_folders.clear();
        }
        return names;
    }

private:
    struct Listing {
        bool listed = false;
        dev_t device = 0;
        ino_t inode = 0;
        std::int64_t modified = 0;  // modifiedNanoseconds when listed
        std::shared_ptr<const std::vector<std::string>> names;
    };

    struct CloseFolder {
        void operator()(DIR* folder) const { ::closedir(folder); }
    };

    static std::vector<std::string> list(const std::filesystem::path& folder) {
        const std::unique_ptr<DIR, CloseFolder> entries(::opendir(folder.c_str()));
        std::vector<std::string> names;
        std::int64_t seen = 0;
        while (entries) {
            const dirent* entry = ::readdir(entries.get());
            if (entry == nullptr) {
                std::sort(names.begin(), names.end());  // the same choice whatever the order
                return names;
            }
            // Counts every entry, not just the .xmp names. The empty result is cached too, so an
            // oversized folder is not read again until it changes.
            if (++seen > limits().maxSidecarFolderEntries) {
                return {};
            }
            const std::string_view name = entry->d_name;
            // A file called just ".xmp" is left out, so cutting four characters off a listed name
            // always leaves something.
            if (name.size() > 4 && sameNameAnyCase(name.substr(name.size() - 4), ".xmp")) {
                names.emplace_back(name);
            }
        }
        return names;
    }

    std::mutex m_mutex;
    std::map<std::string, Listing> m_folders;
};

bool regularFile(const std::filesystem::path& name) {
    // With the error code, a name that cannot be examined counts as absent instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

}  // namespace

std::optional<std::string> sidecarOf(const std::string& path) {
    const std::filesystem::path photo(path);
    std::vector<std::string> names = {path + ".xmp", path + ".XMP"};
    if (photo.has_extension()) {
        std::filesystem::path stem = photo;
        // replace_extension changes stem itself, so the next call swaps .xmp for .XMP: a.b.jpg
        // gives a.b.xmp, then a.b.XMP.
        names.push_back(stem.replace_extension(".xmp").string());
        names.push_back(stem.replace_extension(".XMP").string());
    }
    for (const std::string& name : names) {
        if (regularFile(name)) {
            return name;
        }
    }
    static SidecarNames folders;
    const std::filesystem::path folder = photo.parent_path();
    const std::string file = photo.filename().string();
    const auto listed = folders.of(folder.empty() ? "." : folder);
    const std::vector<std::string>& found = *listed;
    // For A.JPG, the name a.jpg.xmp is passed over when a.jpg exists as well, since it matches
    // that photograph exactly.
    const auto othersOwn = [&](const std::string& photograph) {
        return photograph != file && regularFile(folder / photograph);
    };
    for (const std::string& name : found) {
        if (sameNameAnyCase(name, file + ".xmp") && !othersOwn(name.substr(0, name.size() - 4)) &&
            regularFile(folder / name)) {
            return (folder / name).string();
        }
    }
    if (photo.has_extension()) {
        const std::string stem = photo.stem().string();
        const std::string extension = photo.extension().string();
        for (const std::string& name : found) {
            // The photograph's own extension is put back for the check: for A.JPG, a.xmp is passed
            // over if a.JPG exists.
            if (sameNameAnyCase(name, stem + ".xmp") &&
                !othersOwn(name.substr(0, name.size() - 4) + extension) &&
                regularFile(folder / name)) {
                return (folder / name).string();
            }
        }
    }
    return std::nullopt;
}

}  // namespace quorlen
