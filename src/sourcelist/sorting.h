#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace quorlen {

enum class SortOrder {
    Name,       // file names in natural order: IMG_2 before IMG_10, letters without case
    DateTaken,  // EXIF date taken; the file's date for photographs that record none
    FileDate,   // the file's modification time
};

// The list in ascending order; entries that compare equal keep their order. Dates are read from
// the first part of each file only, on `jobs` threads.
// `done`, when given, counts the files whose dates have been read, for a progress display.
std::vector<std::string> sortedFiles(std::vector<std::string> files, SortOrder order, int jobs = 1,
                                     std::atomic<std::size_t>* done = nullptr);

}  // namespace quorlen
