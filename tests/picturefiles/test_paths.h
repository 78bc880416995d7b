#pragma once

#include <filesystem>
#include <string>

namespace quorlen::testing_support {

// The fixtures folder, set by the build.
inline std::filesystem::path dataPath(const std::string& name) {
    return std::filesystem::path(QUORLEN_TEST_DATA) / name;
}

}  // namespace quorlen::testing_support
