#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "picturefiles/metadata.h"

namespace quorlen {

// The metadata of a run's photographs, each read once however many steps of the run ask for it
// (choosing the picks, sorting, labelling), from any thread. An entry serves only while what it
// was read from is unchanged: the photograph (the same file, size and modification time) and its
// sidecar (the same one, or still none), so that a cache the window keeps for as long as its
// list reads an edited photograph again, and one whose sidecar was written, edited or removed.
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

    // Forgets every photograph but these, so that a cache kept beside a list holds no more than
    // the list does.
    void keepOnly(const std::vector<std::string>& paths);

private:
    // A file as stat found it; all zero when there is none.
    struct FileStamp {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0;  // nanoseconds

        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    // What a photograph's metadata is read from, taken before it is read: a change while it is
    // read is then seen at the next ask.
    struct Source {
        FileStamp photo;
        std::optional<std::string> sidecar;
        FileStamp sidecarFile;

        friend bool operator==(const Source&, const Source&) = default;
    };
    static Source sourceOf(const std::string& path);

    struct Entry {
        explicit Entry(Source from) : source(std::move(from)) {}
        const Source source;
        std::once_flag once;
        std::shared_ptr<const PhotoMetadata> metadata;
    };
    std::mutex m_mutex;
    // Shared with the callers reading an entry, which a newer one may replace meanwhile.
    std::unordered_map<std::string, std::shared_ptr<Entry>> m_entries;
};

}  // namespace quorlen
