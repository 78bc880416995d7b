// Preloaded into a program (LD_PRELOAD) to play another program that shortens a file while it
// is read: at the Nth read of a file whose path contains QUORLEN_CUT_NAME, the file is cut to
// where that read starts plus QUORLEN_CUT_KEEP bytes (0 unless set), before the read is made.
// A mapping of the file counts as a read and is cut after it is made, as a writer would after
// the reader mapped it. QUORLEN_CUT_AT is N (no cut unless set); QUORLEN_CUT_COUNT names a file
// that gets the number of reads seen when the program ends, so that a test knows how many
// places there are to cut at. Nothing else changes: every call goes on to the real function.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> g_reads{0};
std::atomic<bool> g_cut{false};

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

const char* watchedName() {
    static const char* name = std::getenv("QUORLEN_CUT_NAME");
    return name != nullptr && *name != '\0' ? name : nullptr;
}

long number(const char* variable, long otherwise) {
    const char* text = std::getenv(variable);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : otherwise;
}

// The path an open descriptor reads, when it is the watched file's.
bool watched(int fd, char (&path)[4096]) {
    const char* name = watchedName();
    if (name == nullptr || fd < 0) {
        return false;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) {
        return false;
    }
    path[length] = '\0';
    return std::strstr(path, name) != nullptr;
}

// Counts a read of the watched file starting at `offset`; true when it is the one to cut at.
bool isCutHere(int fd, char (&path)[4096]) {
    if (!watched(fd, path)) {
        return false;
    }
    const long seen = g_reads.fetch_add(1) + 1;
    return seen == number("QUORLEN_CUT_AT", 0) && !g_cut.exchange(true);
}

// Shortens the file behind `path` to `offset` plus the bytes kept, never lengthening it.
void cut(const char (&path)[4096], long long offset) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    const long long length = offset + number("QUORLEN_CUT_KEEP", 0);
    if (fstat(fd, &info) == 0 && length >= 0 && length < info.st_size) {
        if (ftruncate(fd, length) != 0) {
            std::perror("cut_while_read: ftruncate");
        }
    }
    close(fd);
}

void before(int fd, long long offset) {
    char path[4096];
    if (isCutHere(fd, path)) {
        cut(path, offset);
    }
}

long long position(int fd) {
    return static_cast<long long>(lseek(fd, 0, SEEK_CUR));
}

__attribute__((destructor)) void tellCount() {
    const char* to = std::getenv("QUORLEN_CUT_COUNT");
    if (to == nullptr || *to == '\0') {
        return;
    }
    if (FILE* out = std::fopen(to, "w")) {
        std::fprintf(out, "%ld\n", g_reads.load());
        std::fclose(out);
    }
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
    static const auto next = real<ssize_t (*)(int, void*, size_t)>("read");
    before(fd, position(fd));
    return next(fd, buffer, count);
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t room) {
    static const auto next = real<ssize_t (*)(int, void*, size_t, size_t)>("__read_chk");
    before(fd, position(fd));
    return next(fd, buffer, count, room);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static const auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    before(fd, offset);
    return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    static const auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    before(fd, offset);
    return next(fd, buffer, count, offset);
}

ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t offset, size_t room) {
    static const auto next = real<ssize_t (*)(int, void*, size_t, off_t, size_t)>("__pread_chk");
    before(fd, offset);
    return next(fd, buffer, count, offset, room);
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
    static const auto next = real<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
    before(fileno(stream), static_cast<long long>(ftello(stream)));
    return next(buffer, size, count, stream);
}

size_t __fread_chk(void* buffer, size_t room, size_t size, size_t count, FILE* stream) {
    static const auto next = real<size_t (*)(void*, size_t, size_t, size_t, FILE*)>("__fread_chk");
    before(fileno(stream), static_cast<long long>(ftello(stream)));
    return next(buffer, room, size, count, stream);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    static const auto next = real<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
    void* mapped = next(address, length, protection, flags, fd, offset);
    char path[4096];
    if (mapped != MAP_FAILED && (flags & MAP_ANONYMOUS) == 0 && isCutHere(fd, path)) {
        cut(path, offset);
    }
    return mapped;
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    static const auto next = real<void* (*)(void*, size_t, int, int, int, off_t)>("mmap64");
    void* mapped = next(address, length, protection, flags, fd, offset);
    char path[4096];
    if (mapped != MAP_FAILED && (flags & MAP_ANONYMOUS) == 0 && isCutHere(fd, path)) {
        cut(path, offset);
    }
    return mapped;
}

}  // extern "C"
