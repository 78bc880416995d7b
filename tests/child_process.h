#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace quorlen::testing_support {

// Users the tests run probes as, when they run as root: nobody, and a third user of no name.
constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 65533;

// Runs `probe` in a child process as user `uid` (and the group of that number), or as we are
// when `uid` is ours. Returns what `probe` returned, or -1.
inline int inChild(uid_t uid, const std::function<int()>& probe) {
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok = uid == ::geteuid() || (::setgid(uid) == 0 && ::setuid(uid) == 0);
        ::_exit(ok ? probe() : 99);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How a child process ended, and what it wrote on the pipe it was given (`said`, the read end:
// read to its end and closed here).
struct ChildEnd {
    int status = 0;  // as waitpid gives it
    std::string said;
};
inline ChildEnd waitForChild(pid_t child, int said) {
    ChildEnd end;
    ::waitpid(child, &end.status, 0);
    char buffer[256];
    for (ssize_t n; (n = ::read(said, buffer, sizeof buffer)) > 0;) {
        end.said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(said);
    return end;
}

}  // namespace quorlen::testing_support
