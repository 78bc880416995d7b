// One A4 page of 15 photographs of 4000 x 3000, decoded at 1/8 and fitted to their cells.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <filesystem>

#include "compose/composer.h"
#include "photo.h"
#include "picturefiles/save2file.h"

namespace {

// One JPEG is encoded to disk and its path listed 15 times, so the page gets 15 entries for the
// cost of making a single file.
struct Photos {
    std::filesystem::path folder;
    std::vector<std::string> files;

    Photos() {
        char pattern[] = "/tmp/quorlen-compose-bench-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a
        // string literal.
        folder = ::mkdtemp(pattern);
        const auto photo = quorlen::bench::photoLike(4000, 3000, 3);
        const std::string path = (folder / "photo.jpg").string();
        quorlen::SaveGraphicToFile(path, *photo, true);
        files.assign(15, path);
    }
    ~Photos() { std::filesystem::remove_all(folder); }
};

void ComposeA4(benchmark::State& state) {
    // Static, so the JPEG is made once, on the first call and before the timed loop, then shared
    // by the later argument sets until the program exits.
    static Photos photos;
    quorlen::LayoutInput in;
    in.fileCount = 15;
    const quorlen::DerivedLayout layout = quorlen::SpinEdit1Change(in).derived;
    quorlen::PageLook look;
    look.filter = static_cast<int>(state.range(1));
    quorlen::ComposeObserver quiet;
    for (auto _ : state) {
        // Built anew in each iteration, so nothing counted for one page carries over to the next.
        quorlen::RunCounter counter;
        benchmark::DoNotOptimize(quorlen::ComposePage(layout, look, photos.files, counter, "W",
                                                      quiet,
                                                      {.jobs = static_cast<int>(state.range(0))}));
    }
    state.SetLabel("jobs " + std::to_string(state.range(0)) + ", filter " +
                   std::to_string(state.range(1)));
}
BENCHMARK(ComposeA4)
    ->Args({1, 7})
    ->Args({1, 5})
    ->Args({2, 5})
    ->UseRealTime()  // the worker threads work outside the timed thread
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QGuiApplication, whose constructor picks the platform plugin from this
    // variable.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
