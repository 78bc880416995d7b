// Files that ask a reader for far more work or memory than their size suggests: a reader must
// refuse such a file, or read it within one copy of the picture. The memory of a read is
// measured in a process of its own (budget_probe), stopped if it does not finish.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "hostile_files.h"
#include "hostile_xmp.h"
#include "picturefiles/photograph.h"
#include "picturefiles/registry.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "raster/limits.h"
#include "temp_folder.h"
#include "test_paths.h"

extern char** environ;

namespace quorlen {
namespace {

struct Outcome {
    std::string message;  // "" when the picture was read as expected
    long peakMb = 0;
};

// Runs the probe on one case and measures its peak resident memory; a probe still running
// after a minute is stopped and fails the test.
Outcome probe(const char* which, const char* path = nullptr) {
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    char* argv[] = {const_cast<char*>(QUORLEN_BUDGET_PROBE), const_cast<char*>(which),
                    const_cast<char*>(path), nullptr};
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, QUORLEN_BUDGET_PROBE, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            ADD_FAILURE() << which << " did not finish within a minute";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << which << " crashed";
    return {message, usage.ru_maxrss / 1024};
}

// Reads the bytes as a file of the extension and draws the picture, as a background would be.
std::string readAndDraw(const char* extension, const testing_support::FileBytes& bytes) {
    try {
        const auto picture = pictureFormats().FindPictureReader(extension)->codec->read(bytes);
        (void)GraphicToBitmap(picture.get());
        return "";
    } catch (const Error& e) {
        return e.what();
    }
}

constexpr const char* kWorkLimit = "exceeds the work limit for a picture";
// The probe alone (a Qt application, the libraries) takes some tens of megabytes.
constexpr long kProbeMb = 100;

TEST(WorkBudget, ProgressiveJpegScansAreBoundedByTheBlocksTheyCover) {
    // The budget shrunk so that a small picture shows it: 16384 blocks a scan, 2^22 in all,
    // so 256 scans of this picture reach it.
    Limits small;
    small.maxJpegScanBlocks = std::int64_t{1} << 22;
    const ScopedLimits scoped(small);
    const struct {
        int acScans;
        bool refused;
    } cases[] = {{9, false}, {250, false}, {499, true}};
    for (const auto& c : cases) {
        const std::string message =
            readAndDraw("jpg", testing_support::progressiveJpeg(1024, c.acScans));
        if (c.refused) {
            EXPECT_NE(message.find(kWorkLimit), std::string::npos) << c.acScans << ": " << message;
        } else {
            EXPECT_EQ(message, "") << c.acScans << " scans";
        }
    }
}

TEST(WorkBudget, RefinementScansAreChargedForTheCoefficientsTheyVisit) {
    // The same budget: 16384 blocks a scan, 2^22 in all. Counted as first scans, 60 refinements
    // would pass; each visits the 63 coefficients of every block.
    Limits small;
    small.maxJpegScanBlocks = std::int64_t{1} << 22;
    const ScopedLimits scoped(small);
    const struct {
        int refinements;
        bool refused;
    } cases[] = {{30, false}, {60, true}};
    for (const auto& c : cases) {
        const std::string message =
            readAndDraw("jpg", testing_support::refinementJpeg(1024, c.refinements));
        if (c.refused) {
            EXPECT_NE(message.find(kWorkLimit), std::string::npos)
                << c.refinements << ": " << message;
        } else {
            EXPECT_EQ(message, "") << c.refinements << " refinements";
        }
    }
}

TEST(WorkBudget, AUsualProgressivePhotographAtTheLargestSizeFitsTheScanBudget) {
    // libjpeg's usual scan script with full-size chroma, on a picture 1/1024 of the largest, with
    // the budget shrunk as much.
    Limits scaled;
    scaled.maxJpegScanBlocks = Limits{}.maxJpegScanBlocks / 1024;
    const ScopedLimits scoped(scaled);
    EXPECT_EQ(readAndDraw("jpg", testing_support::encodedJpeg(
                                     512, 512, {.progressive = true, .photo = true})),
              "");
}

TEST(WorkBudget, ArithmeticCodedJpegMustHoldThePictureItClaims) {
    using testing_support::encodedJpeg;
    Limits noFreePixels;
    noFreePixels.freeDeclaredPixels = 0;
    const struct {
        const char* what;
        testing_support::FileBytes file;
        bool freePixels;
        bool refused;
    } cases[] = {
        {"a photograph", encodedJpeg(1024, 1024, {.arithmetic = true, .photo = true}), false,
         false},
        {"a progressive photograph",
         encodedJpeg(1024, 1024, {.arithmetic = true, .progressive = true, .photo = true}), false,
         false},
        {"a flat picture within the free pixels", encodedJpeg(1024, 1024, {.arithmetic = true}),
         true, false},
        {"a flat picture beyond them", encodedJpeg(4096, 4096, {.arithmetic = true}), true, true},
        {"the same picture Huffman-coded", encodedJpeg(4096, 4096, {}), true, false},
    };
    for (const auto& c : cases) {
        std::optional<ScopedLimits> scoped;
        if (!c.freePixels) {
            scoped.emplace(noFreePixels);
        }
        const std::string message = readAndDraw("jpg", c.file);
        if (c.refused) {
            EXPECT_NE(message.find(kWorkLimit), std::string::npos) << c.what << ": " << message;
        } else {
            EXPECT_EQ(message, "") << c.what << " (" << c.file.size() << " bytes)";
        }
    }
}

TEST(WorkBudget, JpegXlLayersAndChannelsAreBoundedBeforeDecoding) {
    using testing_support::JxlLayout;
    // 2^16 samples: five RGB frames of 64 x 64, each counting at least its canvas.
    Limits small;
    small.jxlWorkSamples = std::int64_t{1} << 16;
    small.jxlFrameSamples = 1024;
    constexpr const char* kMemoryLimit = "exceeds the memory limit for a picture";
    const struct {
        const char* what;
        JxlLayout layout;
        std::uint64_t memory;
        const char* refusal;  // nullptr: read
    } cases[] = {
        {"one frame", {64, 1, 64}, small.maxJxlDecoderMemory, nullptr},
        {"five small layers", {64, 5, 16}, small.maxJxlDecoderMemory, nullptr},
        {"six small layers", {64, 6, 16}, small.maxJxlDecoderMemory, kWorkLimit},
        {"an animation, of which only the first frame is decoded",
         {64, 40, 64, true},
         small.maxJxlDecoderMemory,
         nullptr},
        {"one frame with extra channels",
         {64, 1, 64, false, 13},
         small.maxJxlDecoderMemory,
         nullptr},
        {"one frame with more extra channels",
         {64, 1, 64, false, 14},
         small.maxJxlDecoderMemory,
         kWorkLimit},
        // Blending layers keeps twelve bytes a sample of the canvas.
        {"layers with room to blend", {64, 2, 16}, 64 * 64 * 3 * 12, nullptr},
        {"layers without", {64, 2, 16}, 64 * 64 * 3 * 12 - 1, kMemoryLimit},
        // The decoder itself cannot be made in a kilobyte: its manager refuses cleanly.
        {"a decoder without memory", {64, 1, 64}, 1024, kMemoryLimit},
    };
    for (const auto& c : cases) {
        Limits limits = small;
        limits.maxJxlDecoderMemory = c.memory;
        const ScopedLimits scoped(limits);
        const std::string message = readAndDraw("jxl", testing_support::jxlFile(c.layout));
        if (c.refusal != nullptr) {
            EXPECT_NE(message.find(c.refusal), std::string::npos) << c.what << ": " << message;
        } else {
            EXPECT_EQ(message, "") << c.what;
        }
    }
}

TEST(WorkBudget, JpegXlLayersWithinTheBudgetAreBlendedIntoOnePicture) {
    // Each layer of 16 x 16 is flat in grey 37 * i at its place; a later one covers an earlier.
    const auto bytes = testing_support::jxlFile({64, 3, 16});
    const auto picture = pictureFormats().FindPictureReader("jxl")->codec->read(bytes);
    const auto raster = GraphicToBitmap(picture.get());
    ASSERT_EQ(raster->width(), 64);
    const struct {
        std::int32_t x, y;
        std::uint8_t grey;
    } samples[] = {{0, 0, 0}, {15, 15, 0}, {997 % 49, 1231 % 49, 37}, {1994 % 49, 2462 % 49, 74}};
    for (const auto& s : samples) {
        const Rgb pixel = raster->pixel(s.x, s.y);
        EXPECT_EQ(pixel.r, s.grey) << s.x << "," << s.y;
        EXPECT_EQ(pixel.b, s.grey) << s.x << "," << s.y;
    }
}

// The files kept in tests/data/corrupt for these defects (bench/hostile_files --fixtures makes
// them) are refused with the limit named, under the limits in force.
TEST(WorkBudget, HostileFixturesAreRefusedNamingTheLimit) {
    const struct {
        const char* file;
        const char* extension;
        const char* message;
    } cases[] = {
        {"jxl_many_layers.jxl", "jxl", "The JPEG XL image exceeds the work limit"},
        {"jxl_many_extra_channels.jxl", "jxl", "The JPEG XL image exceeds the work limit"},
        {"jpeg_arithmetic_huge_claim.jpg", "jpg", "The JPEG image exceeds the work limit"},
        {"jpeg_refinement_scans.jpg", "jpg", "The JPEG image exceeds the work limit"},
    };
    for (const auto& c : cases) {
        std::ifstream in(testing_support::dataPath("corrupt") / c.file, std::ios::binary);
        const testing_support::FileBytes bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << c.file;
        EXPECT_NE(readAndDraw(c.extension, bytes).find(c.message), std::string::npos) << c.file;
    }
}

TEST(WorkBudget, AFullSizeJpegIsHeldOnce) {
    // A flat 8192 x 8192 photograph: 192 MB of pixels, read as a photograph and converted.
    constexpr long pictureMb = 3L * 8192 * 8192 / (1024 * 1024);
    for (const char* which : {"jpeg-photo", "jpeg-convert"}) {
        const Outcome outcome = probe(which);
        EXPECT_EQ(outcome.message, "") << which;
        EXPECT_LT(outcome.peakMb, kProbeMb + pictureMb + pictureMb / 2) << which;
    }
}

TEST(WorkBudget, ATiffIsRefusedWhenItsDataCannotHoldThePictureItClaims) {
    const Outcome claim = probe("tiff-claim");
    EXPECT_NE(claim.message.find("Invalid or unexpected TIFF"), std::string::npos) << claim.message;
    EXPECT_LT(claim.peakMb, kProbeMb + 64);
}

TEST(WorkBudget, ADeflatedTiffIsDecodedIntoOneCopyOfThePicture) {
    constexpr long pictureMb = 4L * 8192 * 8192 / (1024 * 1024);  // 256 MB of RGBA
    const Outcome outcome = probe("tiff-deflate");
    EXPECT_EQ(outcome.message, "");
    EXPECT_LT(outcome.peakMb, kProbeMb + pictureMb + pictureMb / 2);
}

TEST(WorkBudget, MetafileDrawingWorkIsBounded) {
    EXPECT_NE(
        readAndDraw("emf", testing_support::emfManyEllipses(4096, 4096, 100000)).find(kWorkLimit),
        std::string::npos);
    // A few ordinary drawings of the same canvas are read.
    EXPECT_EQ(readAndDraw("emf", testing_support::emfManyEllipses(4096, 4096, 20)), "");
}

TEST(WorkBudget, AMetafileBitmapIsDrawnWithoutAFullCopy) {
    constexpr long canvasMb = 4L * 8184 * 8184 / (1024 * 1024);
    const Outcome outcome = probe("emf-bitmap");
    EXPECT_EQ(outcome.message, "");
    // The 32-bit canvas and the 24-bit raster drawn from it; one more full copy of the bitmap
    // would not fit.
    EXPECT_LT(outcome.peakMb, kProbeMb + canvasMb + canvasMb * 3 / 4 + canvasMb / 2);
}

TEST(WorkBudget, HeifFilesAskingForGigabytesAreRefusedBeforeDecoding) {
    // Each asks libheif for a picture of 1 to 10 GB behind a small declared size; read, the
    // first alone took 1.5 GB. Refused from their boxes, they take no more than the probe
    // (which counts the memory of the process that started it). Their messages are checked in
    // heif_test.
    for (const char* name :
         {"heif_ispe_smaller_than_stream.heic", "heif_clap_crop_of_huge_stream.heic",
          "heif_irot_of_huge_stream.heic", "heif_grid_output_over_picture_limits.heic"}) {
        const std::string path = std::string(QUORLEN_TEST_DATA) + "/corrupt/" + name;
        const Outcome outcome = probe("file", path.c_str());
        EXPECT_NE(outcome.message, "") << name;
        EXPECT_LT(outcome.peakMb, kProbeMb + 256) << name;
    }
}

TEST(WorkBudget, APngsCompressedTextIsNeverInflated) {
    // 160 chunks of XMP just under its limit, 2.6 MB that inflate to 2.6 GB: libpng kept them all
    // as it looked for the colour profile, and inflated them again as it read the picture.
    const testing_support::FileBytes png = testing_support::pngWithXmp(
        {testing_support::paddedXmp((std::size_t{1} << 24) - 4096, 1, "inflated")}, true, 160);
    const testing_support::TempFolder folder;
    const std::string path = folder.file("text.png");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const Outcome outcome = probe("file", path.c_str());
    EXPECT_EQ(outcome.message, "");
    EXPECT_LT(outcome.peakMb, kProbeMb + 256);
}

}  // namespace
}  // namespace quorlen
