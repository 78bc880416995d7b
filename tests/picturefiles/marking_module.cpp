// A library that tells each time it is loaded, for the tests of loading modules: its
// constructor appends its mark to the file that QUORLEN_TEST_MODULE_LOG names. Built twice, as
// a module and as the decoy that must never be loaded in its place.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void tellLoaded() {
    const char* log = std::getenv("QUORLEN_TEST_MODULE_LOG");
    if (log == nullptr) {
        return;
    }
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const char mark = QUORLEN_TEST_MODULE_MARK;
        (void)!::write(fd, &mark, 1);
        ::close(fd);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int quorlen_test_module_mark() {
    return QUORLEN_TEST_MODULE_MARK;
}
