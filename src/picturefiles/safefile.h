#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>

namespace quorlen {

// Writes a file so that a failed or interrupted write never leaves a damaged file where a good
// one was, and otherwise does what a plain write of the whole file would do:
// - the contents go to a temporary file beside the target and are renamed over it only once
//   complete (and, when they replace a file, flushed to disk first); dropped without commit(),
//   nothing changes. The temporary has the
//   target's permissions from the start (only its owner may read it while the permissions of a
//   new file are not known), so that nobody reads in it what the target would not show them;
// - a symbolic link is written through to its target and stays a link, except a link that
//   another user may have planted: one that belongs neither to us nor to root, in a folder that
//   others may write to (group or world, sticky or not) or that belongs to another user. This
//   covers the kernel's rule for sticky folders and more;
// - a file that is read-only for us is refused, as a plain write would be, and so is anything
//   that is not a regular file (a folder, a device, a pipe);
// - a file with other hard links, a file of another owner, and a file in a folder where no
//   temporary file can be made are written in place, so that they keep their inode, owner and
//   links. Such a save cannot be made atomic: its contents are complete in memory and the room
//   they need is taken before the old contents are touched, so that a full disk or a write
//   error before that leaves the file as it was, but an error while overwriting, or the
//   process being killed (SIGKILL) or the machine stopping then, leaves a file that holds part
//   of the new contents over the old. The error says so.
class SafeFile {
public:
    // Throws Error "Cannot create file "%s". %s" when the file cannot be written.
    explicit SafeFile(std::filesystem::path target);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    std::FILE* stream() const { return m_stream; }
    const std::filesystem::path& target() const { return m_target; }

    // Writes all bytes or throws Error.
    void write(const void* data, std::size_t size);
    // Puts the contents in place, giving the file `perms` (or the target's current permissions,
    // or those of a plain new file). Throws Error on any failure, leaving the target as it was
    // (but for an in-place write, as said above).
    void commit(std::optional<std::filesystem::perms> perms = std::nullopt);

private:
    void discard() noexcept;
    void commitInPlace(std::optional<std::filesystem::perms> perms);
    void commitByRename(std::optional<std::filesystem::perms> perms);

    std::filesystem::path m_target;     // as given, for messages
    std::filesystem::path m_resolved;   // the file the links lead to
    std::filesystem::path m_temporary;  // empty when writing in place
    int m_slot = -1;                    // where a signal handler finds the temporary
    std::FILE* m_stream = nullptr;
    // Writing in place: the contents gather in memory until commit.
    char* m_buffer = nullptr;
    std::size_t m_bufferSize = 0;
    bool m_committed = false;
};

// Throws the Error that SafeFile's constructor would throw for `target` (a folder, a device, a
// read-only file, a link another user may have planted), without creating anything, so that a
// long run finds what would stop its saves before it starts.
void checkSaveTarget(const std::filesystem::path& target);

// Makes SIGINT, SIGTERM and SIGHUP end the process without leaving a save half done: the
// temporary file of every save still being written is removed, a file being overwritten in
// place is finished first, "PROGRAM: interrupted (SIGNAL)" is written on descriptor
// `messages`, and the process ends with status 128 + the signal's number. A signal ignored
// when this is called (nohup, a background job) stays ignored. `program` must stay valid for
// the life of the process.
void endSavesCleanlyOnSignals(const char* program, int messages);

// For a program with an event loop that has something of its own to keep (the window's
// settings) before it ends: the next ending signal is handed over on the descriptor returned,
// as one byte holding its number, for the program to keep what it keeps and then call
// endOnSignalNow. When it has not ended within `graceSeconds` (its thread busy, or stuck), the
// process ends as endSavesCleanlyOnSignals says all the same, as it does on a second ending
// signal. -1 when no descriptor can be made: the signals then end the process at once. Call
// after endSavesCleanlyOnSignals; SIGALRM is the grace's.
int handEndingSignalsOver(unsigned graceSeconds);
// Ends the process as an ending signal does (the saves under way cleaned up, the message, status
// 128 + `signal`).
[[noreturn]] void endOnSignalNow(int signal);

}  // namespace quorlen
