// Writes the benchmark's photo-like raster as a binary PPM, so that other programs can be
// measured on the very same pixels: photo_ppm WIDTH HEIGHT OUT.ppm
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "photo.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: photo_ppm WIDTH HEIGHT OUT.ppm\n");
        return 2;
    }
    const auto w = static_cast<std::int32_t>(std::atoi(argv[1]));
    const auto h = static_cast<std::int32_t>(std::atoi(argv[2]));
    const auto photo = quorlen::bench::photoLike(w, h);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(3 * w));
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* p = photo->scanLine(y);
        for (std::int32_t x = 0; x < w; ++x) {
            row[static_cast<std::size_t>(3 * x)] = p[3 * x + 2];
            row[static_cast<std::size_t>(3 * x + 1)] = p[3 * x + 1];
            row[static_cast<std::size_t>(3 * x + 2)] = p[3 * x];
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
