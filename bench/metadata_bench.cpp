// Reading the recorded metadata (EXIF, embedded XMP and a darktable sidecar) of 1,000 JPEG
// photographs, as a run with a template label does, with the sidecars named as the photographs
// and in another letter case, against reading only their dates taken, as the date label does.
// Reports photographs per second, on one thread and on every core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "picturefiles/metadata.h"
#include "picturefiles/photograph.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder of 1,000 copies of a fixture (and of its sidecar, where it has one), removed
// when the program ends.
class Photographs {
public:
    // `sidecar` spells the sidecar's name from the photograph's ("IMG_7.JPG" to "IMG_7.JPG.xmp");
    // none when empty.
    Photographs(const char* name, std::string (*sidecar)(const std::string&), const char* tail) {
        m_folder = fs::temp_directory_path() /
                   ("quorlen-metadata-bench-" + std::to_string(::getpid()) + "-" + name);
        fs::create_directories(m_folder);
        const fs::path source = fs::path(QUORLEN_SOURCE_DIR) / "tests/data/metadata" / name;
        for (int i = 0; i < 1000; ++i) {
            const std::string photo = "IMG_" + std::to_string(i) + tail;
            const fs::path to = m_folder / photo;
            fs::copy_file(source, to, fs::copy_options::overwrite_existing);
            if (sidecar != nullptr) {
                fs::copy_file(source.string() + ".xmp", m_folder / sidecar(photo),
                              fs::copy_options::overwrite_existing);
            }
            m_files.push_back(to.string());
        }
    }
    ~Photographs() {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    const std::vector<std::string>& files() const { return m_files; }

private:
    fs::path m_folder;
    std::vector<std::string> m_files;
};

const Photographs& withSidecars() {
    static const Photographs photographs(
        "darktable.jpg", [](const std::string& photo) { return photo + ".xmp"; }, ".jpg");
    return photographs;
}

// Cameras name files IMG_7.JPG and some editors write img_7.xmp: found in the folder's listing.
const Photographs& withLowerCaseSidecars() {
    static const Photographs photographs(
        "darktable.jpg",
        [](const std::string& photo) {
            std::string name = photo.substr(0, photo.size() - 4) + ".xmp";
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return name;
        },
        ".JPG");
    return photographs;
}

// Each file read once by `jobs` threads taking the next file in turn, as the run's workers do.
template <typename Read>
void readAll(const std::vector<std::string>& files, int jobs, Read read) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < files.size(); i = next++) {
                benchmark::DoNotOptimize(read(files[i]));
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void ReadMetadataWithSidecars(benchmark::State& state) {
    const auto& files = withSidecars().files();
    for (auto _ : state) {
        readAll(files, static_cast<int>(state.range(0)),
                [](const std::string& name) { return quorlen::readPhotoMetadata(name); });
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

void ReadMetadataWithSidecarsInAnotherCase(benchmark::State& state) {
    const auto& files = withLowerCaseSidecars().files();
    for (auto _ : state) {
        readAll(files, static_cast<int>(state.range(0)),
                [](const std::string& name) { return quorlen::readPhotoMetadata(name); });
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

void ReadDateTakenOnly(benchmark::State& state) {
    const auto& files = withSidecars().files();
    for (auto _ : state) {
        readAll(files, static_cast<int>(state.range(0)),
                [](const std::string& name) { return quorlen::photographDateTaken(name); });
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

const int kAllCores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

BENCHMARK(ReadMetadataWithSidecars)
    ->Arg(1)
    ->Arg(kAllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ReadMetadataWithSidecarsInAnotherCase)
    ->Arg(1)
    ->Arg(kAllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ReadDateTakenOnly)->Arg(1)->Arg(kAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
