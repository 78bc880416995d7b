#pragma once

#include <string>
#include <string_view>

namespace quorlen {

// A file name as a relative link to that file: every byte that could end, split or redirect the
// link (or the HTML around it) percent-encoded.
std::string percentEncodedName(std::string_view name);

}  // namespace quorlen
