#pragma once

// What a module (see modules.h) and the program that loads it share; C++17, as the PDF module
// is built as C++17 under clang.

#include <cstdint>

#include "version.h"

namespace quorlen {

// What a module and the program that loads it must agree on: a module built from other sources
// than the program is refused, never called.
struct ModuleHeader {
    const char* version;   // the project's version
    std::uint64_t layout;  // sizeof of the module's table
};

}  // namespace quorlen

// What a module's entry point is declared with.
#define QUORLEN_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

// A module's header, for its table.
#define QUORLEN_MODULE_HEADER(Table)       \
    ::quorlen::ModuleHeader {              \
        ::quorlen::kVersion, sizeof(Table) \
    }
