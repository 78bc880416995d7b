/*
 * Resamples a 24-bit raster in two passes, first across the rows and then down the columns. For
 * each axis BuildContributors turns a kernel into integer weight lists, one for each output
 * position, and WeightedPixel applies such a list to a line unpacked into a ChannelCache. The
 * first pass writes an intermediate raster of the new width and the old height, which the second
 * pass reads. ResizeBitmap is the entry that owns the source and picks between this path and the
 * plain stretch.
 */
#include "raster/resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "raster/BitmapStuff.h"

namespace quorlen {
namespace {

// Intermediate values are formed in double and rounded to single precision where the kernels
// say so; the value is rounded to single on return.
float single(double v) {
    return static_cast<float>(v);
}

float boxKernel(float x) {
    return x > -0.5f && x <= 0.5f ? 1.0f : 0.0f;
}

float triangleKernel(float x) {
    const double a = std::fabs(x);
    return a < 1.0 ? single(1.0 - a) : 0.0f;
}

float hermiteKernel(float x) {
    const double a = std::fabs(x);
    return a < 1.0 ? single((2.0 * a - 3.0) * a * a + 1.0) : 0.0f;
}

// Two quadratic pieces that meet at 0.5, where both give 0.5, and reach zero at 1.5.
float bellKernel(float x) {
    const double a = std::fabs(x);
    if (a < 0.5) {
        return single(0.75 - a * a);
    }
    if (a < 1.5) {
        const double d = single(a - 1.5);
        return single(0.5 * d * d);
    }
    return 0.0f;
}

// The two cubic pieces meet at 1, where both give 1/6; the peak at 0 is 2/3.
float bsplineKernel(float x) {
    const double a = std::fabs(x);
    if (a < 1.0) {
        const double t = single(a * a);
        return single(0.5 * t * a - t + 2.0 / 3.0);
    }
    if (a < 2.0) {
        const double d = single(2.0 - a);
        return single(d * d * d / 6.0);
    }
    return 0.0f;
}

float sinc(double u) {
    // The limit at zero is given outright, since the quotient below would be 0 / 0.
    if (u == 0.0) {
        return 1.0f;
    }
    const double v = single(std::numbers::pi * u);
    return single(std::sin(v) / v);
}

// A sinc damped by a three times wider one. It goes below zero, for instance to about -0.135 at
// 1.5, so weighted sums can leave 0..255.
float lanczos3Kernel(float x) {
    const double a = std::fabs(x);
    if (a < 3.0) {
        return single(static_cast<double>(sinc(a)) * static_cast<double>(sinc(single(a / 3.0))));
    }
    return 0.0f;
}

// Both polynomials are held at six times their value and divided at the end. At 1 each gives 1/3,
// hence 1/18, so the pieces join; between 1 and 2 the result can be slightly negative.
float mitchellKernel(float x) {
    const double a = std::fabs(x);
    const double t = single(a * a);
    if (a < 1.0) {
        const double p = single(7.0 * a * t - 12.0 * t + 16.0 / 3.0);
        return single(p / 6.0);
    }
    if (a < 2.0) {
        const double p = single(-7.0 / 3.0 * a * t + 12.0 * t - 20.0 * a + 32.0 / 3.0);
        return single(p / 6.0);
    }
    return 0.0f;
}

// Reflects a position past either end back into the line; a position still outside after
// that (a narrow line, a wide kernel) is held at the nearest end.
std::int32_t sourceIndex(std::int64_t j, std::int32_t length) {
    // The two ends reflect differently: the first pixel is not repeated, the last one is. In a
    // line of 5, position -1 becomes 1 while position 5 becomes 4. In a line of 2, position -3
    // becomes 3, still outside, and is held at 1.
    if (j < 0) {
        j = -j;
    } else if (j >= length) {
        j = 2 * std::int64_t{length} - 1 - j;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(j, 0, length - 1));
}

// One row (first pass) or one column (second pass), unpacked into three channel arrays so that
// the weighted sums read plain integers.
struct ChannelCache {
    std::vector<std::int32_t> red, green, blue;

    void resize(std::size_t n) {
        red.resize(n);
        green.resize(n);
        blue.resize(n);
    }

    // `step` is the distance in bytes between neighbouring pixels: 3 along a row, the stride down
    // a column. The bytes of a pixel lie in the order blue, green, red. The arrays must already
    // hold at least n elements.
    void fill(const std::uint8_t* first, std::int64_t step, std::int32_t n) {
        for (std::int32_t k = 0; k < n; ++k) {
            const std::uint8_t* p = first + step * k;
            blue[static_cast<std::size_t>(k)] = p[0];
            green[static_cast<std::size_t>(k)] = p[1];
            red[static_cast<std::size_t>(k)] = p[2];
        }
    }
};

std::uint8_t clampChannel(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Weighted sum over one list: divided by the total weight (truncating), or, when the weights
// cancel out, shifted down by 8 bits as an unsigned value.
void WeightedPixel(const TContributor* c, std::int32_t n, const ChannelCache& cache,
                   std::uint8_t* out) {
    std::int32_t r = 0, g = 0, b = 0, total = 0;
    const std::int32_t* red = cache.red.data();
    const std::int32_t* green = cache.green.data();
    const std::int32_t* blue = cache.blue.data();
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t w = c[k].weight;
        const std::int32_t p = c[k].pixel;
        r += w * red[p];
        g += w * green[p];
        b += w * blue[p];
        total += w;
    }
    // Dividing by the actual total, not by 256, evens out the rounding of the single weights, so a
    // flat area keeps its value.
    if (total != 0) {
        r /= total;
        g /= total;
        b /= total;
    } else {
        // A negative sum turns into a large unsigned number and ends at 255: -256 becomes 0xFFFFFF
        // after the shift, then 255. An empty list also arrives here and gives 0 in all channels.
        auto shifted = [](std::int32_t v) {
            return static_cast<std::int32_t>(
                std::min<std::uint32_t>(static_cast<std::uint32_t>(v) >> 8, 255u));
        };
        r = shifted(r);
        g = shifted(g);
        b = shifted(b);
    }
    out[0] = clampChannel(b);
    out[1] = clampChannel(g);
    out[2] = clampChannel(r);
}

// Maps the end pixels onto each other: from 3 to 5 pixels the scale is 4 / 2 = 2, so output 4
// lands on source 2. A length of one has no such span; it would divide by zero or give a scale of
// zero, which BuildContributors later divides by, so the plain ratio is used.
float scaleFor(std::int32_t target, std::int32_t source) {
    if (source == 1 || target == 1) {
        return single(static_cast<double>(target) / source);
    }
    return single(static_cast<double>(target - 1) / (source - 1));
}

}  // namespace

// The position in this table is the filter index callers pass, so the order must stay. Each radius
// is the distance from which its kernel yields nothing more.
const std::array<ResampleFilter, 7> ResampleFilters{{
    {"Box", boxKernel, 0.5f},
    {"Triangle", triangleKernel, 1.0f},
    {"Hermite", hermiteKernel, 1.0f},
    {"Bell", bellKernel, 1.5f},
    {"BSpline", bsplineKernel, 2.0f},
    {"Lanczos3", lanczos3Kernel, 3.0f},
    {"Mitchell", mitchellKernel, 2.0f},
}};

TContributorList BuildContributors(std::int32_t sourceLength, std::int32_t outputLength,
                                   float scale, ResampleKernel kernel, float radius) {
    TContributorList list;
    list.entries.reserve(static_cast<std::size_t>(std::max(outputLength, 0)));
    // When shrinking, the kernel is widened by 1 / scale and its weights are lowered by the same
    // ratio, so they still add up to about 256. With the triangle kernel at scale 0.5 the reach is
    // 2 and the factor 128; output 1 is centred on source 2 and takes pixels 1, 2 and 3 with
    // weights 64, 128 and 64.
    const bool shrinking = scale < 1.0f;
    const double reach = shrinking ? single(static_cast<double>(radius) / scale) : radius;
    const double factor = shrinking ? static_cast<double>(scale) * 256.0 : 256.0;
    list.contributors.reserve(static_cast<std::size_t>(std::max(outputLength, 0)) *
                              static_cast<std::size_t>(2 * reach + 1));
    for (std::int32_t i = 0; i < outputLength; ++i) {
        // The start is kept as an index, not a pointer, because the shared storage may move as it
        // grows.
        TContributorEntry entry{0, static_cast<std::int32_t>(list.contributors.size())};
        const double centre = single(i / static_cast<double>(scale));
        const auto left = static_cast<std::int64_t>(std::floor(centre - reach));
        const auto right = static_cast<std::int64_t>(std::ceil(centre + reach));
        for (std::int64_t j = left; j <= right; ++j) {
            const float x = shrinking ? single((centre - static_cast<double>(j)) * scale)
                                      : single(centre - static_cast<double>(j));
            const auto weight =
                static_cast<std::int32_t>(std::nearbyint(static_cast<double>(kernel(x)) * factor));
            // Zero weights change neither the sums nor the total, so leaving them out only
            // shortens the inner loop.
            if (weight == 0) {
                continue;
            }
            list.contributors.push_back({weight, sourceIndex(j, sourceLength)});
            ++entry.n;
        }
        list.entries.push_back(entry);
    }
    return list;
}

void StretchFiltered(std::int32_t w, std::int32_t h, int filter, float radius, const Raster& source,
                     Raster& target) {
    // at() throws std::out_of_range for an index outside the table; ResizeBitmap filters those out
    // before calling.
    const ResampleFilter& f = ResampleFilters.at(static_cast<std::size_t>(filter));
    if (radius == 0.0f) {
        radius = f.radius;
    }
    // The target is resized before the source is read, so the two must be different rasters.
    target.setSize(w, h);

    const std::int32_t sw = source.width();
    const std::int32_t sh = source.height();
    // With no pixels on one side there is nothing to weigh, and the target keeps just its new
    // size.
    if (sw == 0 || sh == 0 || w == 0 || h == 0) {
        return;
    }
    const float sx = scaleFor(w, sw);
    const float sy = scaleFor(h, sh);

    ChannelCache cache;
    Raster work(w, sh);
    {
        // The column lists serve all rows alike, so they are built once; the enclosing block frees
        // them before the row lists are made.
        const TContributorList columns = BuildContributors(sw, w, sx, f.kernel, radius);
        cache.resize(static_cast<std::size_t>(sw));
        for (std::int32_t y = 0; y < sh; ++y) {
            cache.fill(source.scanLine(y), 3, sw);
            std::uint8_t* out = work.scanLine(y);
            for (const TContributorEntry& e : columns.entries) {
                WeightedPixel(columns.contributors.data() + e.first, e.n, cache, out);
                out += 3;
            }
        }
    }
    const TContributorList rows = BuildContributors(sh, h, sy, f.kernel, radius);
    cache.resize(static_cast<std::size_t>(sh));
    const std::int64_t workStride = work.stride();
    const std::int64_t targetStride = target.stride();
    for (std::int32_t x = 0; x < w; ++x) {
        // Gathers a whole column before any of it is weighted. Stepping by the stride from bits()
        // relies on bits() being the start of row 0.
        cache.fill(work.bits() + 3 * std::int64_t{x}, workStride, sh);
        std::uint8_t* out = target.bits() + 3 * std::int64_t{x};
        for (const TContributorEntry& e : rows.entries) {
            WeightedPixel(rows.contributors.data() + e.first, e.n, cache, out);
            out += targetStride;
        }
    }
}

std::unique_ptr<Raster> ResizeBitmap(std::unique_ptr<Raster> source, std::int32_t w, std::int32_t h,
                                     int filter) {
    // A null source returns before the size is looked at, so a bad w or h raises no error in that
    // case.
    if (source == nullptr) {
        return nullptr;
    }
    // The source is ours from here on and goes with this scope on every path.
    const std::unique_ptr<Raster> consumed = std::move(source);
    auto result = CreateBitmap24(w, h, kNoFill);
    result->setPalette(consumed->palette());
    if (filter < 0 || filter >= static_cast<int>(ResampleFilters.size())) {
        result->stretchDraw(BitmapRect(*result), *consumed);
    } else {
        StretchFiltered(w, h, filter, 0.0f, *consumed, *result);
    }
    return result;
}

}  // namespace quorlen
