#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quorlen {

class Raster;

using ResampleKernel = float (*)(float x);

struct ResampleFilter {
    std::string_view name;
    ResampleKernel kernel;
    float radius;  // default support radius
};

// The seven filtered methods, by filter index: Box, Triangle, Hermite, Bell, BSpline, Lanczos3,
// Mitchell.
extern const std::array<ResampleFilter, 7> ResampleFilters;

// The eighth method: the nearest-sample stretch, also used for any index outside 0..7.
inline constexpr int kWinStretch = 7;

// One weight (in 1/256) on one source pixel.
struct TContributor {
    std::int32_t weight;
    std::int32_t pixel;
};

// The weights of one output pixel: n entries from `first` on in the list's storage.
struct TContributorEntry {
    std::int32_t n;
    std::int32_t first;
};

// The weight lists of one axis, one entry per output index, in order of rising source position.
struct TContributorList {
    std::vector<TContributorEntry> entries;
    std::vector<TContributor> contributors;
};

// The weight lists for resampling a line of `sourceLength` pixels to `outputLength` pixels at
// `scale`. Source positions past either end are reflected back into the line, and clamped to
// its ends when a narrow line meets a wide kernel.
TContributorList BuildContributors(std::int32_t sourceLength, std::int32_t outputLength,
                                   float scale, ResampleKernel kernel, float radius);

// Replaces the target with the source resampled to w x h with filter 0..6 (radius 0 stands for
// the filter's default), horizontal pass first.
void StretchFiltered(std::int32_t w, std::int32_t h, int filter, float radius, const Raster& source,
                     Raster& target);

// A new raster of w x h made from the source with the filter of that index; the source is
// consumed on every path. Throws Error for a size that is negative or over the image limits.
std::unique_ptr<Raster> ResizeBitmap(std::unique_ptr<Raster> source, std::int32_t w, std::int32_t h,
                                     int filter);

}  // namespace quorlen
