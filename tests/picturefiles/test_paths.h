#pragma once

#include <filesystem>
#include <string>

namespace quorlen::testing_support {

// The fixtures folder, set by the build.
inline std::filesystem::path dataPath(const std::string& name) {
    return std::filesystem::path(QUORLEN_TEST_DATA) / name;
}

// Sample files from public collections, kept beside the checkout rather than in it (their
// sources and licences are listed there); a test that needs one skips where the folder is absent.
inline std::filesystem::path publicFixtures() {
    return std::filesystem::path(QUORLEN_SOURCE_DIR) / ".." / "shared" / "fixtures" / "public";
}

}  // namespace quorlen::testing_support

// Skips the test, saying why, unless the public sample files are there.
#define QUORLEN_NEED_PUBLIC_FIXTURES()                                                      \
    do {                                                                                    \
        if (!std::filesystem::is_directory(::quorlen::testing_support::publicFixtures())) { \
            GTEST_SKIP() << "the public sample files are not in "                           \
                         << ::quorlen::testing_support::publicFixtures().lexically_normal() \
                         << " (see its SOURCES.md)";                                        \
        }                                                                                   \
    } while (false)
