#include "cli/sanitizerreports.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorlen::cli {
namespace {

using SetReportFd = void (*)(void*);
constexpr const char* kSetReportFd = "__sanitizer_set_report_fd";

int collect(dl_phdr_info* info, std::size_t, void* found) {
    auto& functions = *static_cast<std::vector<SetReportFd>*>(found);
    // Only objects already loaded: RTLD_NOLOAD loads nothing and runs no constructor.
    void* object =
        dlopen(info->dlpi_name[0] != '\0' ? info->dlpi_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (object == nullptr) {
        return 0;
    }
    // Looked up in the object itself and what it depends on, so each runtime finds its own.
    if (auto* function = reinterpret_cast<SetReportFd>(dlsym(object, kSetReportFd));
        function != nullptr &&
        std::find(functions.begin(), functions.end(), function) == functions.end()) {
        functions.push_back(function);
    }
    dlclose(object);
    return 0;
}

}  // namespace

void sendSanitizerReportsTo(int fd) {
    std::vector<SetReportFd> functions;
    dl_iterate_phdr(collect, &functions);
    for (const SetReportFd function : functions) {
        function(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
    }
}

}  // namespace quorlen::cli
