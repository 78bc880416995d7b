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
#include <string>
#include <thread>

#include "hostile_files.h"
#include "picturefiles/registry.h"
#include "raster/BitmapStuff.h"
#include "raster/error.h"
#include "raster/limits.h"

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

}  // namespace
}  // namespace quorlen
