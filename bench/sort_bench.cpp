// Sorting a list of 5,000 photographs by the date they were taken: only the start of each file
// is read for its EXIF block. Reports photographs per second, on one thread and on every core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sourcelist/sorting.h"

namespace {

namespace fs = std::filesystem;

// 5,000 copies of a small dated JPEG (its EXIF block in front, as cameras write it),
// made once in a scratch folder.
const std::vector<std::string>& photographs() {
    static const std::vector<std::string> files = [] {
        const fs::path folder =
            fs::temp_directory_path() / ("quorlen-sort-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path source = fs::path(QUORLEN_SOURCE_DIR) / "tests/data/formats/date-a.jpg";
        std::vector<std::string> made;
        for (int i = 0; i < 5000; ++i) {
            const fs::path to = folder / ("IMG_" + std::to_string(i) + ".jpg");
            fs::copy_file(source, to, fs::copy_options::overwrite_existing);
            made.push_back(to.string());
        }
        return made;
    }();
    return files;
}

void SortByDateTaken(benchmark::State& state) {
    const auto& files = photographs();
    const int jobs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorlen::sortedFiles(files, quorlen::SortOrder::DateTaken, jobs));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}
BENCHMARK(SortByDateTaken)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void SortByName(benchmark::State& state) {
    const auto& files = photographs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorlen::sortedFiles(files, quorlen::SortOrder::Name));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}
BENCHMARK(SortByName)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
