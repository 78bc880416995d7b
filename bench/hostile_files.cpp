// Writes the hostile inputs of the work-budget measurements into a folder:
//   hostile_files FOLDER
#include "picturefiles/hostile_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

void save(const std::filesystem::path& path, const quorlen::testing_support::FileBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile_files FOLDER\n");
        return 2;
    }
    using namespace quorlen::testing_support;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    save(folder / "progressive_500_scans.jpg", progressiveJpeg(16384, 499));
    save(folder / "progressive_600_scans.jpg", progressiveJpeg(16384, 599));
    save(folder / "deflate_16384.tif", deflateTiff(16384, 16));
    save(folder / "claims_16384.tif", tiffClaimingSize(16384, 16384, 16384u * 16384u));
    save(folder / "transparent_1bit_16384.emf", emfTransparentBitmap(16384));
    save(folder / "ellipses_100000.emf", emfManyEllipses(4096, 4096, 100000));
    return 0;
}
