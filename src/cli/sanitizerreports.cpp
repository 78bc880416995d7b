#include "cli/sanitizerreports.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>

#include <algorithm>
#include <cstdint>

namespace quorlen::cli {
namespace {

using SetReportFd = void (*)(void*);
constexpr const char* kSetReportFd = "__sanitizer_set_report_fd";

// Each runtime's own function, found once: the report hook below may not look for them.
constexpr int kMostRuntimes = 8;
SetReportFd g_setters[kMostRuntimes] = {};
int g_setterCount = 0;
int g_reportFd = -1;

int collect(dl_phdr_info* info, std::size_t, void*) {
    // Only objects already loaded: RTLD_NOLOAD loads nothing and runs no constructor.
    void* object =
        dlopen(info->dlpi_name[0] != '\0' ? info->dlpi_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (object == nullptr) {
        return 0;
    }
    // Looked up in the object itself and what it depends on, so each runtime finds its own.
    auto* setter = reinterpret_cast<SetReportFd>(dlsym(object, kSetReportFd));
    if (setter != nullptr && g_setterCount < kMostRuntimes &&
        std::find(g_setters, g_setters + g_setterCount, setter) == g_setters + g_setterCount) {
        g_setters[g_setterCount++] = setter;
    }
    dlclose(object);
    return 0;
}

void* asArgument(int fd) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
}

}  // namespace

void sendSanitizerReportsTo(int fd) {
    g_setterCount = 0;
    dl_iterate_phdr(collect, nullptr);
    if (g_setterCount == 0) {
        return;
    }
    // A descriptor of its own for each runtime, as a runtime that starts late closes the one
    // it had, and one kept back for the report hook.
    for (int i = 0; i < g_setterCount; ++i) {
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        g_setters[i](asArgument(own >= 0 ? own : fd));
    }
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    g_reportFd = kept >= 0 ? kept : fd;
}

}  // namespace quorlen::cli

// The undefined-behaviour sanitizer calls this as each report begins. As GCC links it, it
// starts at its first report and then points its reports at the process's standard error (our
// /dev/null) again: they are sent back to the caller's here, before anything is written.
extern "C" void __ubsan_on_report() {
    for (int i = 0; i < quorlen::cli::g_setterCount; ++i) {
        quorlen::cli::g_setters[i](quorlen::cli::asArgument(quorlen::cli::g_reportFd));
    }
}
