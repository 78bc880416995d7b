#include "picturefiles/metadatacache.h"

#include <algorithm>
#include <future>

namespace quorlen {

MetadataCache::Read MetadataCache::get(const std::string& path) {
    Entry* entry = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        auto& slot = m_entries[path];
        if (!slot) {
            slot = std::make_unique<Entry>();
        }
        entry = slot.get();  // entries are never removed, so the pointer stays good
    }
    bool first = false;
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

}  // namespace quorlen
