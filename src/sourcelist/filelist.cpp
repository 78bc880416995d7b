/*
 * Builds and edits the list of photographs. Paths enter through AddPath, which sends folders to
 * AddFolder and tests files by extension; AddFolder sorts the names it finds and hands each
 * regular file back to AddPath. The entries and their selected marks are two parallel vectors, so
 * each change of length must be made to both.
 */
#include "sourcelist/filelist.h"

#include <sys/stat.h>

#include <filesystem>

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

void FileList::AddPath(const std::string& path) {
    // A path that does not exist counts as a folder here, then fails to list in AddFolder, and so
    // adds nothing.
    if (IsDirectory(path)) {
        AddFolder(path);
        return;
    }
    if (acceptsPhotograph(path)) {
        append(path);
    }
}

void FileList::AddFolder(const std::string& path, std::vector<std::string>* special) {
    std::error_code error;
    std::filesystem::directory_iterator it(path, error);
    if (error) {
        return;  // a folder that cannot be listed adds nothing
    }
    const std::string prefix = path.ends_with('/') ? path : path + "/";
    std::vector<std::string> names;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) {
            return;
        }
        std::string name = it->path().filename().string();
        if (!name.starts_with('.')) {
            names.push_back(prefix + name);
        }
    }
    // Linux file systems list a folder in an order of their own; people expect names.
    for (const std::string& full : sortedFiles(std::move(names), SortOrder::Name)) {
        // stat follows symbolic links, so a link is judged by what it points to. Subfolders are
        // dropped here, which keeps the scan one level deep, as are dangling links.
        struct stat info {};
        if (::stat(full.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
            continue;
        }
        // A FIFO, socket or device named like a photograph would be opened and read forever.
        if (!S_ISREG(info.st_mode)) {
            if (special != nullptr && acceptsPhotograph(full)) {
                special->push_back(full);
            }
            continue;
        }
        AddPath(full);
    }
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
