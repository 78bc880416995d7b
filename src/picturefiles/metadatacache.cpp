/*
 * Keeps photographs' metadata in memory and reads it again when the stamps of the photograph or
 * its sidecar differ. A lookup stamps both files, finds or replaces the path's entry under the
 * mutex, then reads outside it, so a slow file does not hold up other paths. Batch lookups take
 * the same route from several threads.
 */
#include "picturefiles/metadatacache.h"

#include <sys/stat.h>

#include <algorithm>
#include <future>
#include <unordered_set>

#include "picturefiles/sidecars.h"
#include "raster/regularfile.h"

namespace quorlen {

MetadataCache::Source MetadataCache::sourceOf(const std::string& path) {
    const auto stamp = [](const std::string& name) {
        struct stat status {};
        if (::stat(name.c_str(), &status) != 0) {
            return FileStamp{};
        }
        return FileStamp{static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino),
                         static_cast<std::uint64_t>(status.st_size), modifiedNanoseconds(status)};
    };
    Source source;
    source.photo = stamp(path);
    source.sidecar = sidecarOf(path);
    if (source.sidecar) {
        source.sidecarFile = stamp(*source.sidecar);
    }
    return source;
}

MetadataCache::Read MetadataCache::get(const std::string& path) {
    // Stamped before the read, so a change made during the read shows as a difference at the next
    // lookup.
    Source source = sourceOf(path);
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard lock(m_mutex);
        std::shared_ptr<Entry>& slot = m_entries[path];
        if (!slot || slot->source != source) {
            slot = std::make_shared<Entry>(std::move(source));
        }
        // This copy keeps the entry alive if another thread replaces or drops it after the lock is
        // released.
        entry = slot;
    }
    bool first = false;
    // Threads meeting on one entry wait for a single read; only the caller that ran it gets true
    // in the result.
    std::call_once(entry->once, [&] {
        entry->metadata = std::make_shared<const PhotoMetadata>(readPhotoMetadata(path));
        first = true;
    });
    return {entry->metadata, first};
}

std::vector<MetadataCache::Read> MetadataCache::getAll(const std::vector<std::string>& files,
                                                       int jobs, std::atomic<std::size_t>* done) {
    std::vector<Read> all(files.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            all[i] = get(files[i]);
            if (done != nullptr) {
                ++*done;
            }
        }
    };
    // 8 jobs for 3 files give 3: two started below and the calling thread. The inner max keeps
    // clamp's bounds in order for an empty list.
    const int threads =
        std::clamp(jobs, 1, static_cast<int>(std::max<std::size_t>(1, files.size())));
    std::vector<std::future<void>> running;
    for (int t = 1; t < threads; ++t) {
        running.push_back(std::async(std::launch::async, work));
    }
    work();
    for (auto& r : running) {
        r.get();
    }
    return all;
}

// An empty list clears the cache; a dropped path is read anew when next asked for.
void MetadataCache::keepOnly(const std::vector<std::string>& paths) {
    const std::unordered_set<std::string> kept(paths.begin(), paths.end());
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&kept](const auto& entry) { return !kept.contains(entry.first); });
}

}  // namespace quorlen
