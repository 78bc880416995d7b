#include "picturefiles/safefile.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "raster/error.h"

namespace quorlen {
namespace {

// What a signal handler needs to end the process without leaving a save half done: the
// temporary files being written and the in-place writes in flight. Only lock-free atomics and
// fixed storage, as a handler may touch nothing else.

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

enum SlotState : int { kFree, kCreating, kCreated };

struct TemporarySlot {
    std::atomic<int> state{kFree};
    dev_t device = 0;
    ino_t inode = 0;
    char path[PATH_MAX] = {};
};

// More than a run has saves in flight at once. A save that finds no free slot still works; a
// signal during it leaves its temporary for the next save of that target to remove.
constexpr int kSlots = 64;
TemporarySlot g_slots[kSlots];
std::atomic<bool> g_ending{false};
std::atomic<int> g_inPlaceWrites{0};
std::atomic<bool> g_handling{false};
const char* g_program = "";
int g_messages = STDERR_FILENO;
// A program with an event loop is handed the first ending signal through this pipe, and the
// signal is kept for when its grace runs out.
std::atomic<int> g_handOver{-1};
std::atomic<int> g_handedSignal{0};
unsigned g_graceSeconds = 0;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Keeps the ending signals off this thread while it is where a handler must not stop it: the
// handler then runs in another thread and waits for this one.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : kEndingSignals) {
            sigaddset(&ending, signal);
        }
        pthread_sigmask(SIG_BLOCK, &ending, &m_previous);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_previous{};
};

// The process is ending on a signal, whose handler (in another thread) ends it.
[[noreturn]] void waitForTheEnd() {
    for (;;) {
        ::pause();
    }
}

// A millisecond, by poll with nothing to watch, which is safe in a signal handler.
void sleepAMoment() {
    ::poll(nullptr, 0, 1);
}

// A slot for the temporary about to be created at `path`; -1 when none is free or the path does
// not fit. Called with the signals held.
int claimSlot(const std::filesystem::path& path) {
    const std::string& text = path.native();
    int claimed = -1;
    for (int i = 0; i < kSlots && text.size() < PATH_MAX; ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kCreating)) {
            std::memcpy(g_slots[i].path, text.c_str(), text.size() + 1);
            claimed = i;
            break;
        }
    }
    // A save that starts after the handler has looked at the slots waits for the end instead.
    if (g_ending.load()) {
        if (claimed >= 0) {
            g_slots[claimed].state.store(kFree);
        }
        waitForTheEnd();
    }
    return claimed;
}

void releaseSlot(int& slot) {
    if (slot >= 0) {
        g_slots[slot].state.store(kFree);
        slot = -1;
    }
}

// Async-signal-safe: removes every temporary still being written, each only if the name is
// still the file that was created under it.
void removeTemporaries() {
    for (TemporarySlot& slot : g_slots) {
        int state = slot.state.load();
        // Another thread between creating its file and recording it; never this thread, which
        // holds the signals there.
        for (int waited = 0; state == kCreating && waited < 2000; ++waited) {
            sleepAMoment();
            state = slot.state.load();
        }
        struct stat info {};
        if (state == kCreated && ::lstat(slot.path, &info) == 0 && info.st_dev == slot.device &&
            info.st_ino == slot.inode) {
            ::unlink(slot.path);
        }
    }
}

void writeText(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(g_messages, text, left);
        if (n <= 0 && errno != EINTR) {
            return;
        }
        if (n > 0) {
            text += n;
            left -= static_cast<std::size_t>(n);
        }
    }
}

[[noreturn]] void endOnSignal(int signal) {
    if (g_handling.exchange(true)) {
        waitForTheEnd();  // another thread is ending the process already
    }
    g_ending.store(true);
    removeTemporaries();
    // A file being overwritten in place is finished rather than left half old, half new.
    while (g_inPlaceWrites.load() > 0) {
        sleepAMoment();
    }
    writeText(g_program);
    writeText(": interrupted (");
    writeText(signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    writeText(")\n");
    ::_exit(128 + signal);
}

// The first ending signal goes to the program's event loop when one has asked for it, with its
// grace armed; any other ends the process here.
void onEndingSignal(int signal) {
    const int savedErrno = errno;
    const int handOver = g_handOver.exchange(-1);
    if (handOver >= 0) {
        g_handedSignal.store(signal);
        const auto number = static_cast<unsigned char>(signal);
        if (::write(handOver, &number, 1) == 1) {
            ::alarm(g_graceSeconds);
            errno = savedErrno;
            return;
        }
    }
    endOnSignal(signal);
}

// The program did not end in its grace (its thread busy or stuck): end as if it had not asked.
void onGraceOver(int) {
    endOnSignal(g_handedSignal.load());
}

// Counts an in-place write for the handler, which waits for it. Constructed with the signals
// held.
class InPlaceWrite {
public:
    InPlaceWrite() {
        g_inPlaceWrites.fetch_add(1);
        if (g_ending.load()) {
            g_inPlaceWrites.fetch_sub(1);
            waitForTheEnd();
        }
    }
    ~InPlaceWrite() { g_inPlaceWrites.fetch_sub(1); }
    InPlaceWrite(const InPlaceWrite&) = delete;
    InPlaceWrite& operator=(const InPlaceWrite&) = delete;
};

std::string describe(const std::filesystem::path& path, int error) {
    return "Cannot write file \"" + path.string() + "\". " + std::strerror(error);
}

[[noreturn]] void cannotCreate(const std::filesystem::path& path, const std::string& why) {
    throw Error("Cannot create file \"" + path.string() + "\". " + why);
}

[[noreturn]] void cannotCreate(const std::filesystem::path& path, int error) {
    cannotCreate(path, std::strerror(error));
}

// Why a link of the owner in `link`, found in a folder of the owner and mode in `folder`, is
// not followed, or "" when it is. Beyond the kernel's rule for sticky folders that others may
// write to (fs.protected_symlinks), a link of another user than us and root is followed only
// where no one but us and root can have put it: a link planted in a folder that others may
// write (a team's, group-writable and setgid but not sticky, as much as /tmp) or that belongs
// to another user would send a save into a file of ours that they chose.
std::string whyNotFollowed(const struct stat& link, const struct stat& folder) {
    const uid_t user = ::geteuid();
    if (link.st_uid == user || link.st_uid == 0) {
        return "";
    }
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "It is a link that another user may have planted in a shared folder";
    }
    if (folder.st_uid != user && folder.st_uid != 0) {
        return "It is a link that another user may have planted in a folder of theirs";
    }
    return "";
}

// Follows symbolic links to the file they finally name, which need not exist yet; a plain
// write creates it there. Each link is judged by the folder it is in and read from the link
// that was judged, so that one put in its place meanwhile is not read instead.
std::filesystem::path resolveLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const std::filesystem::path leaf = current.filename();
        if (leaf.empty() || leaf == "." || leaf == "..") {
            return current;
        }
        const std::filesystem::path folder =
            current.has_parent_path() ? current.parent_path() : std::filesystem::path(".");
        const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) {
            return current;  // the save meets what a plain write would
        }
        const int linkFd = ::openat(folderFd, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat link {};
        struct stat shared {};
        const bool isLink = linkFd >= 0 && ::fstat(linkFd, &link) == 0 && S_ISLNK(link.st_mode) &&
                            ::fstat(folderFd, &shared) == 0;
        ::close(folderFd);
        if (!isLink) {
            if (linkFd >= 0) {
                ::close(linkFd);
            }
            return current;
        }
        const std::string refusal = whyNotFollowed(link, shared);
        char next[PATH_MAX];
        const ssize_t length = refusal.empty() ? ::readlinkat(linkFd, "", next, sizeof next) : 0;
        const int error = errno;
        ::close(linkFd);
        if (!refusal.empty()) {
            cannotCreate(path, current == path ? refusal : refusal + " (" + current.string() + ")");
        }
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof next) {
            cannotCreate(path, length < 0 ? error : ENAMETOOLONG);
        }
        const std::filesystem::path target(std::string(next, static_cast<std::size_t>(length)));
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    cannotCreate(path, ELOOP);
}

// Where a save of `target` goes and what is there now; throws what a plain write would meet.
struct Destination {
    std::filesystem::path resolved;
    bool exists = false;
    struct stat info {};
};

Destination destinationOf(const std::filesystem::path& target) {
    Destination found{resolveLinks(target)};
    if (::stat(found.resolved.c_str(), &found.info) != 0) {
        return found;
    }
    found.exists = true;
    if (S_ISDIR(found.info.st_mode)) {
        cannotCreate(target, EISDIR);
    }
    // A device or a pipe would be replaced by a regular file, or written to as one.
    if (!S_ISREG(found.info.st_mode)) {
        cannotCreate(target, "Not a regular file");
    }
    if (::access(found.resolved.c_str(), W_OK) != 0) {
        cannotCreate(target, errno);
    }
    return found;
}

// The permissions of a plain new file: 0666 less the umask, read without setting it (umask()
// would change it for every thread for a moment). Only the owner's when it cannot be read.
mode_t plainNewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            const auto mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            return 0666 & ~mask;
        }
    }
    return 0600;
}

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 8;

// The temporary file's name for a target: hidden, named after the target (cut to leave room in
// a file name) and marked as ours. Every save of the target uses this one name, so a save that
// was killed while writing leaves its file where the next save looks first.
std::string temporaryName(const std::filesystem::path& target) {
    std::string leaf = target.filename().string();
    leaf.resize(std::min<std::size_t>(leaf.size(), 200));
    return "." + leaf + ".quorlen";
}

// Creates `name`, readable by its owner only, locked, and recorded in `slot` for the signal
// handler (-1 when there is no room to record it).
int createLocked(const std::filesystem::path& name, int& slot) {
    const SignalsHeld held;
    slot = claimSlot(name);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const int error = errno;
    struct stat info {};
    if (fd >= 0) {
        (void)::flock(fd, LOCK_EX | LOCK_NB);  // new and ours: nobody else holds it
        (void)::fstat(fd, &info);
    }
    if (slot >= 0 && fd >= 0) {
        g_slots[slot].device = info.st_dev;
        g_slots[slot].inode = info.st_ino;
        g_slots[slot].state.store(kCreated);
    } else {
        releaseSlot(slot);
    }
    errno = error;
    return fd;
}

// Removes the file a killed save left: ours, and not locked, as a save still writing keeps it.
void removeIfAbandoned(const std::filesystem::path& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::unlink(name.c_str());
    }
    ::close(fd);
}

// A temporary file beside the target, locked for as long as it is open: the target's own
// temporary name, taken over from a killed save, or, while another save of the same target is
// writing, a name with letters of its own.
int createTemporary(const std::filesystem::path& folder, const std::filesystem::path& target,
                    std::filesystem::path& name, int& slot) {
    const std::string own = temporaryName(target);
    name = folder / own;
    int fd = createLocked(name, slot);
    if (fd < 0 && errno == EEXIST) {
        removeIfAbandoned(name);
        fd = createLocked(name, slot);
    }
    if (fd >= 0 || errno != EEXIST) {
        return fd;
    }
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string leaf = own + "-";
        for (std::size_t i = 0; i < kRandomLetters; ++i) {
            leaf += kLetters[pick(random)];
        }
        name = folder / leaf;
        fd = createLocked(name, slot);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char* data, std::size_t size, off_t at) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `size` bytes over the file open as `fd`, which holds `oldSize`; 0, or the error, with
// `touched` telling whether the old contents had been reached. An interrupting signal waits
// until the file is complete; nothing here allocates, as the handler may have stopped another
// thread inside the allocator.
int overwrite(int fd, const char* data, std::size_t size, off_t oldSize,
              std::optional<std::filesystem::perms> perms, bool& touched) {
    const SignalsHeld held;
    const InPlaceWrite counted;
    const auto newSize = static_cast<off_t>(size);
    // Room for the new contents is taken before the old are touched, so that a full disk fails
    // here and leaves the file as it was. File systems without reservations (ramfs, NFSv3,
    // FUSE) get the part beyond the old end written first instead, which takes the same room.
    if (newSize > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        return errno;
    }
    if (newSize > oldSize &&
        !writeAll(fd, data + oldSize, static_cast<std::size_t>(newSize - oldSize), oldSize)) {
        const int error = errno;
        (void)::ftruncate(fd, oldSize);
        return error;
    }
    touched = true;
    const bool ok = writeAll(fd, data, static_cast<std::size_t>(std::min(oldSize, newSize)), 0) &&
                    ::ftruncate(fd, newSize) == 0 &&
                    (!perms || ::fchmod(fd, static_cast<mode_t>(*perms)) == 0) && ::fsync(fd) == 0;
    return ok ? 0 : errno;
}

}  // namespace

void checkSaveTarget(const std::filesystem::path& target) {
    (void)destinationOf(target);
}

void endSavesCleanlyOnSignals(const char* program, int messages) {
    g_program = program;
    g_messages = messages;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndingSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : kEndingSignals) {
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

int handEndingSignalsOver(unsigned graceSeconds) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    g_graceSeconds = std::max(1u, graceSeconds);
    struct sigaction action {};
    action.sa_handler = onGraceOver;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndingSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    ::sigaction(SIGALRM, &action, nullptr);
    g_handOver.store(ends[1]);
    return ends[0];
}

void endOnSignalNow(int signal) {
    endOnSignal(signal);
}

SafeFile::SafeFile(std::filesystem::path target) : m_target(std::move(target)) {
    const Destination found = destinationOf(m_target);
    m_resolved = found.resolved;
    const bool exists = found.exists;
    // Replacing the file would cut its other links or change its owner.
    bool inPlace = exists && (found.info.st_nlink > 1 || found.info.st_uid != ::geteuid());
    if (!inPlace) {
        std::filesystem::path folder = m_resolved.parent_path();
        folder = folder.empty() ? "." : folder;
        const int fd = createTemporary(folder, m_resolved, m_temporary, m_slot);
        if (fd < 0) {
            const int error = errno;
            m_temporary.clear();
            // A folder that takes no new file may still hold a file we can write.
            if (!exists || (error != EACCES && error != EPERM && error != EROFS)) {
                cannotCreate(m_target, error);
            }
            inPlace = true;
        } else {
            if (exists) {
                // The target's group first, then its permissions, before a byte is written.
                (void)::fchown(fd, static_cast<uid_t>(-1), found.info.st_gid);
                (void)::fchmod(fd, found.info.st_mode & 0777);
            }
            m_stream = ::fdopen(fd, "wb");
            if (m_stream == nullptr) {
                const int error = errno;
                ::close(fd);
                ::unlink(m_temporary.c_str());
                releaseSlot(m_slot);
                cannotCreate(m_target, error);
            }
        }
    }
    if (inPlace) {
        m_stream = ::open_memstream(&m_buffer, &m_bufferSize);
        if (m_stream == nullptr) {
            cannotCreate(m_target, errno);
        }
    }
}

SafeFile::~SafeFile() {
    if (!m_committed) {
        discard();
    }
}

void SafeFile::discard() noexcept {
    if (m_stream != nullptr) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    std::free(m_buffer);
    m_buffer = nullptr;
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    releaseSlot(m_slot);
}

void SafeFile::write(const void* data, std::size_t size) {
    if (m_stream == nullptr || (size > 0 && std::fwrite(data, 1, size, m_stream) != size)) {
        const int error = m_stream != nullptr ? errno : EBADF;
        discard();
        throw Error(describe(m_target, error));
    }
}

void SafeFile::commit(std::optional<std::filesystem::perms> perms) {
    if (m_stream == nullptr) {
        throw Error(describe(m_target, EBADF));
    }
    if (m_temporary.empty()) {
        commitInPlace(perms);
    } else {
        commitByRename(perms);
    }
    m_committed = true;
}

void SafeFile::commitByRename(std::optional<std::filesystem::perms> perms) {
    const int fd = ::fileno(m_stream);
    struct stat existing {};
    bool ok = std::fflush(m_stream) == 0;
    const bool replacing = ok && ::stat(m_resolved.c_str(), &existing) == 0;
    if (replacing) {
        // The replacement keeps the file's mode and, where we may, its group.
        (void)::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    } else if (ok) {
        ok = ::fchmod(fd, plainNewFileMode()) == 0;
    }
    // A file that replaces one is on disk before it takes the name, so that the machine
    // stopping cannot leave the name with neither the old contents nor the new. A new file
    // puts nothing at risk: it is not synced, which would make a run of pages wait for the disk
    // at every page; it still takes its name only once complete.
    ok = ok && (!perms || ::fchmod(fd, static_cast<mode_t>(*perms)) == 0) &&
         (!replacing || ::fsync(fd) == 0);
    if (!ok) {
        const int error = errno;
        discard();
        throw Error(describe(m_target, error));
    }
    // Renamed while still open and locked, so that no other save takes it for a leftover.
    if (::rename(m_temporary.c_str(), m_resolved.c_str()) != 0) {
        const int error = errno;
        discard();
        throw Error(describe(m_target, error));
    }
    m_temporary.clear();
    // Everything was written (flushed above); a replacement is on disk already. A file system
    // that tells a failed write only at the close (NFS does) has not kept a new file: it goes,
    // and the save fails, as the flush to disk would have told. The name is still ours while
    // the slot is held.
    const bool closed = std::fclose(m_stream) == 0;
    const int error = errno;
    m_stream = nullptr;
    if (!closed && !replacing) {
        ::unlink(m_resolved.c_str());
    }
    releaseSlot(m_slot);
    if (!closed && !replacing) {
        throw Error(describe(m_target, error));
    }
}

void SafeFile::commitInPlace(std::optional<std::filesystem::perms> perms) {
    const int closed = std::fclose(m_stream);  // sets m_buffer and m_bufferSize
    m_stream = nullptr;
    const std::unique_ptr<char, decltype(&std::free)> buffer(m_buffer, &std::free);
    m_buffer = nullptr;
    const std::size_t size = m_bufferSize;
    // The file was there when the save began: not created now, not reached through a link
    // planted since, and never anything but a regular file (a pipe must not block us).
    const int fd = closed == 0 ? ::open(m_resolved.c_str(),
                                        O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK)
                               : -1;
    if (fd < 0) {
        throw Error(describe(m_target, errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw Error(describe(m_target, error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        cannotCreate(m_target, "Not a regular file");
    }
    bool touched = false;
    const int error = overwrite(fd, buffer.get(), size, info.st_size, perms, touched);
    ::close(fd);
    if (error != 0) {
        std::string message = describe(m_target, error);
        if (touched) {
            message +=
                " It was being overwritten in place and may now hold part of the new contents.";
        }
        throw Error(message);
    }
}

}  // namespace quorlen
