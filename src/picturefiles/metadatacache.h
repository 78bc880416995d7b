#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "picturefiles/metadata.h"

namespace quorlen {

// The metadata of a run's photographs, each read once however many steps of the run ask for it
// (choosing the picks, sorting, labelling), from any thread.
class MetadataCache {
public:
    struct Read {
        std::shared_ptr<const PhotoMetadata> metadata;
        // True for the one caller whose ask read the file: it reports the warnings.
        bool first = false;
    };
    Read get(const std::string& path);

    // Every file's metadata, in order, read on `jobs` threads; `done` counts the files read. The
    // reads that were first carry the warnings, to be reported in the files' order.
    std::vector<Read> getAll(const std::vector<std::string>& files, int jobs,
                             std::atomic<std::size_t>* done = nullptr);

private:
    struct Entry {
        std::once_flag once;
        std::shared_ptr<const PhotoMetadata> metadata;
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, std::unique_ptr<Entry>> m_entries;
};

}  // namespace quorlen
