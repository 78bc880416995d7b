#pragma once

namespace quorlen::cli {

// Sends the reports of every sanitizer in the process to descriptor `fd` (which stays open
// for the life of the process). GCC links the address and undefined-behaviour sanitizers as
// separate libraries, each with a report descriptor of its own: __sanitizer_set_report_fd
// called by name reaches only the first, so each library's own is called, and the undefined-
// behaviour sanitizer, which starts only at its first report and then takes standard error
// again, is given the descriptor once more as each report begins (the __ubsan_on_report hook
// defined beside this). Nothing happens in a build without sanitizers.
void sendSanitizerReportsTo(int fd);

}  // namespace quorlen::cli
