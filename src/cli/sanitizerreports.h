#pragma once

namespace quorlen::cli {

// Sends the reports of every sanitizer in the process to descriptor `fd`. GCC links the address
// and undefined-behaviour sanitizers as separate libraries, each with a report descriptor of its
// own, and __sanitizer_set_report_fd called by name reaches only the first: each library's own
// is called. Nothing happens in a build without sanitizers.
void sendSanitizerReportsTo(int fd);

}  // namespace quorlen::cli
