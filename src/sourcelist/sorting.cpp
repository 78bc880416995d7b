/*
 * Puts a list of photograph paths in order by name, by date or by rating. The sorts work on
 * positions rather than on the paths: the keys are gathered first, in the list's order, then a
 * permutation of the indices is found, and only then are the strings moved out in that order.
 * Dates are read on several threads, each filling its own part of one result vector. Name sorting
 * splits each path once beforehand and compares the parts with a collator.
 */
#include "sourcelist/sorting.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <future>
#include <numeric>
#include <optional>

#include "picturefiles/metadatacache.h"
#include "sourcelist/picks.h"

namespace quorlen {
namespace {

// A path's folders and then its file name, each a part to compare on its own, so that a
// folder's photographs stay together and come before those of its subfolders.
struct PathParts {
    std::vector<QString> folders;
    QString name;
};

// Empty pieces are dropped, so a leading or doubled slash makes no difference: "/a//b/x.jpg" gives
// folders a and b and the name x.jpg. An empty path gives no folders and an empty name.
PathParts pathParts(const std::string& path) {
    PathParts parts;
    const QStringList pieces = QString::fromStdString(path).split('/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        parts.folders.push_back(pieces[i]);
    }
    if (!pieces.isEmpty()) {
        parts.name = pieces.back();
    }
    return parts;
}

}  // namespace

std::vector<DateTaken> fileDates(const std::vector<std::string>& files, SortOrder order, int jobs,
                                 std::atomic<std::size_t>* done) {
    std::vector<DateTaken> dates(files.size());
    auto work = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            // Each index belongs to one slice, so the threads write separate elements and need no
            // lock; the vector has its full size before they start.
            dates[i] =
                order == SortOrder::DateTaken ? photographDate(files[i]) : fileDate(files[i]);
            if (done != nullptr) {
                ++*done;
            }
        }
    };
    // Contiguous slices, one a thread.
    const std::size_t threads =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, jobs)), 1, files.size() + 1);
    // Rounded up, so that the slices cover the whole list: 10 files on 4 threads give slices of 3,
    // starting at 0, 3, 6 and 9, the last with one file. An empty list gives a slice of 0, but
    // then the loop below never runs.
    const std::size_t slice = (files.size() + threads - 1) / threads;
    std::vector<std::future<void>> running;
    for (std::size_t from = slice; from < files.size(); from += slice) {
        running.push_back(
            std::async(std::launch::async, work, from, std::min(files.size(), from + slice)));
    }
    // The calling thread takes the first slice itself, so one fewer thread is started than there
    // are slices.
    work(0, std::min(files.size(), slice));
    for (auto& r : running) {
        // Waits for the slice, and rethrows here anything its thread threw.
        r.get();
    }
    return dates;
}

DatedFiles sortedByDate(std::vector<std::string> files, SortOrder order, int jobs,
                        std::atomic<std::size_t>* done) {
    // Read before the paths are moved from below, since the reading needs them whole.
    const std::vector<DateTaken> dates = fileDates(files, order, jobs, done);
    std::vector<std::size_t> index(files.size());
    std::iota(index.begin(), index.end(), std::size_t{0});
    std::stable_sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) {
        return dates[a].micros < dates[b].micros;
    });
    DatedFiles sorted;
    sorted.files.reserve(files.size());
    sorted.dates.reserve(files.size());
    for (const std::size_t i : index) {
        sorted.files.push_back(std::move(files[i]));
        sorted.dates.push_back(dates[i]);
    }
    return sorted;
}

std::vector<std::string> sortedFiles(std::vector<std::string> files, SortOrder order, int jobs,
                                     std::atomic<std::size_t>* done, MetadataCache* cache) {
    if (order == SortOrder::Rating) {
        MetadataCache own;
        const auto read = (cache != nullptr ? *cache : own).getAll(files, jobs, done);
        std::vector<std::optional<int>> ratings;
        ratings.reserve(read.size());
        for (const auto& r : read) {
            ratings.push_back(r.metadata->rating);
        }
        std::vector<std::string> sorted;
        sorted.reserve(files.size());
        // The positions index the original list, which the ratings follow one for one.
        for (const std::size_t i : ratingOrder(ratings)) {
            sorted.push_back(std::move(files[i]));
        }
        return sorted;
    }
    if (order != SortOrder::Name) {
        return sortedByDate(std::move(files), order, jobs, done).files;
    }
    std::vector<std::size_t> index(files.size());
    std::iota(index.begin(), index.end(), std::size_t{0});
    // The C locale has no collation rules of its own (no numeric mode): English ones stand in.
    const QLocale locale = QLocale().language() == QLocale::C
                               ? QLocale(QLocale::English, QLocale::UnitedStates)
                               : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<PathParts> parts;
    parts.reserve(files.size());
    for (const std::string& file : files) {
        parts.push_back(pathParts(file));
    }
    // Folder by folder (a folder before its subfolders), then the names within one.
    const auto before = [&collator](const PathParts& a, const PathParts& b) {
        // The first differing folder decides, whatever the depth: a/c/d.jpg comes before b/x.jpg.
        // When all shared folders match, the shallower path wins: a/z.jpg comes before a/b/c.jpg.
        const std::size_t common = std::min(a.folders.size(), b.folders.size());
        for (std::size_t i = 0; i < common; ++i) {
            if (const int cmp = collator.compare(a.folders[i], b.folders[i]); cmp != 0) {
                return cmp < 0;
            }
        }
        if (a.folders.size() != b.folders.size()) {
            return a.folders.size() < b.folders.size();
        }
        return collator.compare(a.name, b.name) < 0;
    };
    std::stable_sort(index.begin(), index.end(),
                     [&](std::size_t a, std::size_t b) { return before(parts[a], parts[b]); });
    std::vector<std::string> sorted;
    sorted.reserve(files.size());
    for (const std::size_t i : index) {
        sorted.push_back(std::move(files[i]));
    }
    return sorted;
}

}  // namespace quorlen
