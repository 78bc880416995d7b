#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// True when the path names a folder, or when its attributes cannot be read.
bool IsDirectory(const std::string& path);

// True when a file of this name is taken into the list: its extension, as a whole and in any
// letter case, is a photograph format's.
bool acceptsPhotograph(std::string_view path);

// What the subfolders of a folder hold, which a reading one level deep leaves out.
struct SubfolderPhotographs {
    std::size_t subfolders = 0;   // of the folder's own subfolders, those that hold some
    std::size_t photographs = 0;  // at any depth
    bool atLeast = false;         // the counting stopped at its bound: there may be more
    std::size_t entriesRead = 0;  // of the bound
};
// Counts by the rules of AddFolder with subfolders, looking at `entries` folder entries at most
// (a whole disk is not read to count it).
inline constexpr std::size_t kSubfolderCountEntries = 20000;
SubfolderPhotographs countSubfolderPhotographs(const std::string& folder,
                                               std::size_t entries = kSubfolderCountEntries);

// The ordered list of photographs to place, with a selected mark on each entry and a focus
// position. Never sorted; the same path may stand in it any number of times.
class FileList {
public:
    std::size_t count() const { return m_entries.size(); }
    const std::string& at(std::size_t i) const { return m_entries.at(i); }
    const std::vector<std::string>& entries() const { return m_entries; }

    // A folder adds its accepted files (one level deep, names starting with "." skipped, in
    // natural name order as "Sort by name" gives); a file is added as given if its extension
    // passes. FIFOs, sockets and devices in a folder are left out, and listed in `special` when
    // they are named like photographs. With `subfolders`, a folder's subfolders follow its own
    // files at any depth, each in turn in natural order (the order "Sort by name" gives), a
    // folder reached a second time (through a link) not again.
    void AddPath(const std::string& path, bool subfolders = false);
    void AddFolder(const std::string& path, std::vector<std::string>* special = nullptr,
                   bool subfolders = false);
    // Appends without any check, as the private clipboard format does.
    void append(std::string path);

    bool selected(std::size_t i) const { return m_selected.at(i); }
    void setSelected(std::size_t i, bool on) { m_selected.at(i) = on; }
    void selectAll();
    // Removes the selected entries; false when none was selected.
    bool deleteSelected();

    // The focus position, or -1 for none.
    std::ptrdiff_t focus() const { return m_focus; }
    void setFocus(std::ptrdiff_t row) { m_focus = row; }
    // Exchange the focused entry with the one above (below); the focus stays on its row and
    // both rewritten rows lose their selected mark. False when there is nothing to exchange.
    bool moveUp();
    bool moveDown();

private:
    bool exchange(std::size_t a, std::size_t b);

    std::vector<std::string> m_entries;
    std::vector<bool> m_selected;
    std::ptrdiff_t m_focus = -1;
};

}  // namespace quorlen
