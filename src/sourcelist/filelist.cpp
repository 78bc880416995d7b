#include "sourcelist/filelist.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <utility>

#include "picturefiles/registry.h"
#include "sourcelist/sorting.h"

namespace quorlen {

bool IsDirectory(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return true;  // unreadable attributes count as every attribute set
    }
    return S_ISDIR(info.st_mode);
}

bool acceptsPhotograph(std::string_view path) {
    const std::string extension = fileExtension(path);
    // The first character is dropped before the lookup, so a shorter extension would leave nothing
    // to look up.
    if (extension.size() < 2) {
        return false;
    }
    const PictureFormat* format =
        pictureFormats().FindPictureReader(std::string_view(extension).substr(1));
    // A known format is not enough: its codec must also be able to read a photograph.
    return format != nullptr && format->codec->readPhoto != nullptr;
}

void FileList::AddPath(const std::string& path, bool subfolders) {
    if (IsDirectory(path)) {
        AddFolder(path, nullptr, subfolders);
        return;
    }
    if (acceptsPhotograph(path)) {
        append(path);
    }
}

namespace {

// A folder's entries as a walk takes them, in natural name order.
struct FolderEntries {
    std::vector<std::string> photographs;  // regular files with a photograph's extension
    std::vector<std::string> folders;
    std::vector<std::string> special;  // FIFOs, sockets and devices named like photographs
};

// Lists a folder, names starting with "." left out, looking at `*budget` entries at most (when
// given) and counting them off. A folder that cannot be listed, or not to its end, gives what
// was read.
FolderEntries listFolder(const std::string& path, std::size_t* budget) {
    FolderEntries entries;
    std::error_code error;
    std::filesystem::directory_iterator it(path, error);
    if (error) {
        return entries;
    }
    const std::string prefix = path.ends_with('/') ? path : path + "/";
    std::vector<std::string> names;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error || (budget != nullptr && *budget == 0)) {
            break;
        }
        if (budget != nullptr) {
            --*budget;
        }
        std::string name = it->path().filename().string();
        if (!name.starts_with('.')) {
            names.push_back(prefix + name);
        }
    }
    // Linux file systems list a folder in an order of their own; people expect names.
    for (std::string& full : sortedFiles(std::move(names), SortOrder::Name)) {
        struct stat info {};
        if (::stat(full.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            entries.folders.push_back(std::move(full));
        } else if (acceptsPhotograph(full)) {
            // A FIFO, socket or device named like a photograph would be opened and read forever.
            (S_ISREG(info.st_mode) ? entries.photographs : entries.special)
                .push_back(std::move(full));
        }
    }
    return entries;
}

// Folders by device and inode, so that a link back up the tree (or two links to one folder)
// is followed once.
class SeenFolders {
public:
    // False when the folder was seen before or cannot be read.
    bool firstVisit(const std::string& folder) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return false;
        }
        return m_seen.emplace(info.st_dev, info.st_ino).second;
    }

private:
    std::set<std::pair<dev_t, ino_t>> m_seen;
};

// A tree far deeper than any archive's is a loop the inodes do not show (or a trap).
constexpr std::size_t kDeepestFolder = 256;

// Calls `take` with every folder's entries, `root` first, each folder's subfolders after its
// own files in natural order, depth first.
template <typename Take>
void walkFolders(const std::string& root, SeenFolders& seen, std::size_t* budget, Take&& take) {
    std::vector<std::pair<std::string, std::size_t>> pending{{root, 0}};
    while (!pending.empty() && (budget == nullptr || *budget > 0)) {
        auto [folder, depth] = std::move(pending.back());
        pending.pop_back();
        if (!seen.firstVisit(folder)) {
            continue;
        }
        FolderEntries entries = listFolder(folder, budget);
        if (depth + 1 < kDeepestFolder) {
            for (auto sub = entries.folders.rbegin(); sub != entries.folders.rend(); ++sub) {
                pending.emplace_back(std::move(*sub), depth + 1);
            }
        }
        take(entries);
    }
}

}  // namespace

void FileList::AddFolder(const std::string& path, std::vector<std::string>* special,
                         bool subfolders) {
    const auto take = [this, special](const FolderEntries& entries) {
        for (const std::string& photograph : entries.photographs) {
            append(photograph);
        }
        if (special != nullptr) {
            special->insert(special->end(), entries.special.begin(), entries.special.end());
        }
    };
    if (!subfolders) {
        take(listFolder(path, nullptr));
        return;
    }
    SeenFolders seen;
    walkFolders(path, seen, nullptr, take);
}

SubfolderPhotographs countSubfolderPhotographs(const std::string& folder, std::size_t entries) {
    SubfolderPhotographs count;
    SeenFolders seen;
    std::size_t budget = entries;
    if (!seen.firstVisit(folder)) {
        return count;
    }
    for (const std::string& sub : listFolder(folder, &budget).folders) {
        std::size_t held = 0;
        walkFolders(sub, seen, &budget,
                    [&held](const FolderEntries& e) { held += e.photographs.size(); });
        if (held > 0) {
            ++count.subfolders;
            count.photographs += held;
        }
        if (budget == 0) {
            count.atLeast = true;
            break;
        }
    }
    count.entriesRead = entries - budget;
    return count;
}

void FileList::append(std::string path) {
    m_entries.push_back(std::move(path));
    m_selected.push_back(false);
}

void FileList::selectAll() {
    m_selected.assign(m_entries.size(), true);
}

bool FileList::deleteSelected() {
    bool removed = false;
    // Runs from the end, so that an erase shifts only entries already visited. Going forwards,
    // removing entry 2 would move entry 3 into its place and skip it.
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        if (m_selected[i]) {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            m_selected.erase(m_selected.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    // The focus is a row number and does not follow its entry. It is moved only when its row is
    // gone: to the last row, or to -1 when the list is now empty.
    if (m_focus >= static_cast<std::ptrdiff_t>(m_entries.size())) {
        m_focus = static_cast<std::ptrdiff_t>(m_entries.size()) - 1;
    }
    return removed;
}

// The indexes are not checked here; moveUp and moveDown make sure both rows exist.
bool FileList::exchange(std::size_t a, std::size_t b) {
    std::swap(m_entries[a], m_entries[b]);
    m_selected[a] = false;
    m_selected[b] = false;
    return true;
}

bool FileList::moveUp() {
    // setFocus accepts any number, so the upper bound is tested here as well. Row 0 has nothing
    // above it.
    if (m_focus < 1 || m_focus >= static_cast<std::ptrdiff_t>(m_entries.size())) {
        return false;
    }
    const auto f = static_cast<std::size_t>(m_focus);
    return exchange(f, f - 1);
}

bool FileList::moveDown() {
    if (m_focus < 0 || m_focus + 1 >= static_cast<std::ptrdiff_t>(m_entries.size())) {
        return false;
    }
    const auto f = static_cast<std::size_t>(m_focus);
    return exchange(f, f + 1);
}

}  // namespace quorlen
