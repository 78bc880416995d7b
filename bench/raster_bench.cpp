// Resampling, sharpening and quarter turns at the sizes a photo strip meets: camera photographs
// decoded at 1/8 (500 x 375) or in full (4000 x 3000) brought to a 218-pixel cell, small
// pictures enlarged, and a whole A4 page.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "photo.h"
#include "raster/BitmapStuff.h"
#include "strip/settings.h"

namespace {

using quorlen::Raster;

// Each size is made on first use and kept until exit, so benchmarks asking for 4000 x 3000 share
// one raster. The map holds pointers that are not replaced, so a returned reference stays valid
// when further sizes are added.
const Raster& cachedPhoto(std::int32_t w, std::int32_t h) {
    static std::map<std::pair<std::int32_t, std::int32_t>, std::unique_ptr<Raster>> cache;
    auto& slot = cache[{w, h}];
    if (!slot) {
        slot = quorlen::bench::photoLike(w, h);
    }
    return *slot;
}

void setMegapixels(benchmark::State& state, std::int64_t pixelsPerIteration) {
    // kIsRate divides the total by the measured time: 10 iterations over 12,000,000 source pixels
    // give 120, reported per second.
    state.counters["source_Mpx/s"] = benchmark::Counter(
        static_cast<double>(pixelsPerIteration) * static_cast<double>(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}

void Resize(benchmark::State& state) {
    const auto sw = static_cast<std::int32_t>(state.range(0));
    const auto sh = static_cast<std::int32_t>(state.range(1));
    const auto tw = static_cast<std::int32_t>(state.range(2));
    const auto th = static_cast<std::int32_t>(state.range(3));
    const int filter = static_cast<int>(state.range(4));
    const Raster& source = cachedPhoto(sw, sh);
    for (auto _ : state) {
        // ResizeBitmap is handed ownership of its source, so each iteration needs a fresh copy;
        // the clock is paused to keep the copying out of the result.
        state.PauseTiming();
        auto copy = std::make_unique<Raster>(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(quorlen::ResizeBitmap(std::move(copy), tw, th, filter));
    }
    setMegapixels(state, std::int64_t{sw} * sh);
    state.SetLabel(std::string(quorlen::kFilterNames[static_cast<std::size_t>(filter)]));
}

void ResizeArguments(benchmark::internal::Benchmark* b) {
    // Eight filters by three size pairs make 24 runs. The target heights keep the source's shape:
    // 218 * 375 / 500 = 163.5, given as 164, and 218 * 80 / 100 = 174.4, given as 174.
    for (int filter = 0; filter < 8; ++filter) {
        b->Args({500, 375, 218, 164, filter});
        b->Args({4000, 3000, 218, 164, filter});
        b->Args({100, 80, 218, 174, filter});
    }
}
BENCHMARK(Resize)->Apply(ResizeArguments)->Unit(benchmark::kMillisecond);

void Sharpen(benchmark::State& state) {
    const Raster& page = cachedPhoto(1121, 792);
    // The cached photo is const and shared, so sharpening gets its own raster. It is copied once,
    // before the loop, and reused by every iteration.
    Raster work(page);
    for (auto _ : state) {
        quorlen::SharpenBitmap(work, 2.0f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * page.stride() * page.height());
    setMegapixels(state, std::int64_t{1121} * 792);
}
BENCHMARK(Sharpen)->Unit(benchmark::kMillisecond);

void Rotate(benchmark::State& state) {
    const Raster& photo = cachedPhoto(4000, 3000);
    // The benchmark's argument picks the direction: 1 turns clockwise, 0 anticlockwise.
    const bool clockwise = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clockwise ? quorlen::RotateClockwise(photo)
                                           : quorlen::RotateAnticlockwise(photo));
    }
    state.SetBytesProcessed(state.iterations() * photo.stride() * photo.height());
    setMegapixels(state, std::int64_t{4000} * 3000);
    state.SetLabel(clockwise ? "clockwise" : "anticlockwise");
}
BENCHMARK(Rotate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
