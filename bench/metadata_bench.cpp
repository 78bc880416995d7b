// Reading the recorded metadata (EXIF, embedded XMP and a darktable sidecar) of 1,000 JPEG
// photographs, as a run with a template label does, against reading only their dates taken, as
// the date label does. Reports photographs per second, on one thread and on every core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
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
    Photographs(const char* name, bool sidecar) {
        m_folder = fs::temp_directory_path() /
                   ("quorlen-metadata-bench-" + std::to_string(::getpid()) + "-" + name);
        fs::create_directories(m_folder);
        const fs::path source = fs::path(QUORLEN_SOURCE_DIR) / "tests/data/metadata" / name;
        for (int i = 0; i < 1000; ++i) {
            const fs::path to = m_folder / ("IMG_" + std::to_string(i) + ".jpg");
            fs::copy_file(source, to, fs::copy_options::overwrite_existing);
            if (sidecar) {
                fs::copy_file(source.string() + ".xmp", to.string() + ".xmp",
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
    static const Photographs photographs("darktable.jpg", true);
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
BENCHMARK(ReadDateTakenOnly)->Arg(1)->Arg(kAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
