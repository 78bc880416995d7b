// Points standard error at /dev/null as quorlen-cli does, keeping the caller's for its own
// messages and every sanitizer's reports, then overflows a signed integer: the undefined-
// behaviour sanitizer's report must reach the caller.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "cli/sanitizerreports.h"

int main(int argc, char**) {
    const int own = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (own < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
        return 2;
    }
    quorlen::cli::sendSanitizerReportsTo(own);
    volatile int largest = INT_MAX;
    const int sum = largest + argc;  // argc is at least 1
    std::printf("%d\n", sum);
    return 0;
}
