#pragma once

#include <stdexcept>
#include <string>

namespace quorlen {

// The one error type of the core. Its text is the message the user sees.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quorlen
