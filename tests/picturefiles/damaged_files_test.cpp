// Every reader meets damaged copies of a good file of its format: every prefix and single-bit
// flips. Each must give a picture or a clear error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <vector>

#include "picturefiles/registry.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "test_paths.h"

namespace quorlen {
namespace {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes and draws; only our Error may come out.
void tryDecode(const PictureCodec& codec, std::span<const std::uint8_t> bytes) {
    try {
        const auto picture = codec.read(bytes);
        ASSERT_NE(picture, nullptr);
        const auto raster = GraphicToBitmap(picture.get());
        ASSERT_EQ(raster->width(), picture->width());
    } catch (const Error& e) {
        ASSERT_GT(std::string(e.what()).size(), 0u);
    }
}

class DamagedFiles : public testing::TestWithParam<std::string> {};

TEST_P(DamagedFiles, GiveAPictureOrAClearError) {
    const std::string name = GetParam();
    const auto good = readFile(testing_support::dataPath("formats/" + name));
    ASSERT_FALSE(good.empty());
    const PictureFormat* format = pictureFormats().FindPictureReader(fileExtension(name).substr(1));
    ASSERT_NE(format, nullptr);

    // Every prefix: the fixtures are a few kilobytes at most.
    std::vector<std::size_t> lengths(good.size());
    std::iota(lengths.begin(), lengths.end(), std::size_t{0});
    for (const std::size_t n : lengths) {
        std::vector<std::uint8_t> prefix(good.begin(),
                                         good.begin() + static_cast<std::ptrdiff_t>(n));
        tryDecode(*format->codec, prefix);
        if (HasFatalFailure()) {
            FAIL() << name << " cut at " << n;
        }
    }
    std::mt19937 random(static_cast<unsigned>(good.size()));
    for (int flip = 0; flip < 300; ++flip) {
        std::vector<std::uint8_t> damaged = good;
        // Headers matter most: half the flips land in the first 64 bytes.
        const std::size_t span =
            flip % 2 == 0 ? std::min<std::size_t>(64, good.size()) : good.size();
        const std::size_t at = random() % span;
        damaged[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        tryDecode(*format->codec, damaged);
        if (HasFatalFailure()) {
            FAIL() << name << " with bit flipped at byte " << at;
        }
    }
}

// One good file of every extension, and the variants that exercise a reader's other paths.
std::vector<std::string> everyExtension() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(testing_support::dataPath("formats"))) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("fixture", 0) == 0 && !file.ends_with(".gz")) {
            names.push_back(file);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(EveryExtension, DamagedFiles, testing::ValuesIn(everyExtension()),
                         [](const testing::TestParamInfo<std::string>& p) {
                             std::string name = p.param.substr(std::string("fixture").size());
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace quorlen
