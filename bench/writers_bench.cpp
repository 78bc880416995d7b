// Writing an A4 page (1121 x 792 at the example screen) in each format, through the same path as
// the save command: encode, write beside the target, rename.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "photo.h"
#include "picturefiles/save2file.h"

namespace {

// Made once with a fixed seed, so every format encodes the same pixels and the file sizes can be
// compared.
const quorlen::Raster& pagePicture() {
    static const auto page = quorlen::bench::photoLike(1121, 792, 7);
    return *page;
}

// The library may call this several times while it settles the iteration count, so each call makes
// its own folder and removes it at the end.
void Write(benchmark::State& state, const std::string& extension) {
    char folder[] = "/tmp/quorlen-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string name = std::string(folder) + "/page" + extension;
    // Every iteration writes the same name, so from the second one on the target already exists.
    for (auto _ : state) {
        quorlen::SaveGraphicToFile(name, pagePicture(), true);
    }
    // Read after the loop, when the file has been written, and before the folder is removed.
    state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(name)) / 1024.0;
    std::filesystem::remove_all(folder);
}

// The second argument only names the case; the string, with its dot, completes the file name.
BENCHMARK_CAPTURE(Write, jpg, std::string(".jpg"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, png, std::string(".png"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, gif, std::string(".gif"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, bmp, std::string(".bmp"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, tga, std::string(".tga"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, emf, std::string(".emf"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, jp2, std::string(".jp2"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
