// Paginating a long run into justified pages, and one page's rows, from the photographs' sizes:
// the work a run does before its first page, and again at each step of the window's counter.
#include <benchmark/benchmark.h>

#include <vector>

#include "strip/arrangement.h"

namespace {

quorlen::Arrangement a4Justified() {
    quorlen::Arrangement a;
    a.kind = quorlen::PageArrangement::Justified;
    a.pageWidth = 1121;
    a.pageHeight = 792;
    a.columns = 5;
    a.cell = 224;
    a.rows = 3;
    a.spacer = 6;
    return a;
}

// Landscape and portrait frames and the odd panorama, as a camera's card holds them.
std::vector<quorlen::SizePair> mixedSizes(std::size_t count) {
    const quorlen::SizePair shapes[] = {
        {6000, 4000}, {4000, 6000}, {6000, 4000}, {4000, 3000}, {12000, 2000}};
    std::vector<quorlen::SizePair> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        sizes.push_back(shapes[i % 5]);
    }
    return sizes;
}

void JustifiedPageStarts(benchmark::State& state) {
    const auto sizes = mixedSizes(static_cast<std::size_t>(state.range(0)));
    const quorlen::Arrangement a = a4Justified();
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorlen::pageStarts(a, sizes));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(JustifiedPageStarts)->Arg(1000)->Arg(100000);

void JustifiedPage(benchmark::State& state) {
    const auto sizes = mixedSizes(1000);
    const quorlen::Arrangement a = a4Justified();
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorlen::pagePlaces(a, sizes, 500));
    }
}
BENCHMARK(JustifiedPage);

}  // namespace

BENCHMARK_MAIN();
