#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "picturefiles/photograph.h"

namespace quorlen {

enum class SortOrder {
    Name,       // whole paths in natural order, part by part: a folder's files, then its
                // subfolders'; IMG_2 before IMG_10, letters without case
    DateTaken,  // EXIF date taken; the file's date for photographs that record none
    FileDate,   // the file's modification time
    Rating,     // the recorded rating, the best first (see ratingOrder)
};

class MetadataCache;

// The list in ascending order; entries that compare equal keep their order. Dates are read from
// the first part of each file only, on `jobs` threads.
// `done`, when given, counts the files whose dates have been read, for a progress display.
// Ratings are read through `cache` when given, so that a run reads each photograph's once.
std::vector<std::string> sortedFiles(std::vector<std::string> files, SortOrder order, int jobs = 1,
                                     std::atomic<std::size_t>* done = nullptr,
                                     MetadataCache* cache = nullptr);

// Each file's date as a sort by `order` (DateTaken or FileDate) compares them, read on `jobs`
// threads; a file's date is at UTC and marked `fromFile`.
std::vector<DateTaken> fileDates(const std::vector<std::string>& files, SortOrder order,
                                 int jobs = 1, std::atomic<std::size_t>* done = nullptr);

// Files sorted by a date, with the dates they were sorted by in the same order.
struct DatedFiles {
    std::vector<std::string> files;
    std::vector<DateTaken> dates;
};
// The files in the order sortedFiles gives for `order` (DateTaken or FileDate), with their dates.
DatedFiles sortedByDate(std::vector<std::string> files, SortOrder order, int jobs = 1,
                        std::atomic<std::size_t>* done = nullptr);

}  // namespace quorlen
