/*
 * Exercises SafeFile and checkSaveTarget against a real file system, so links, modes, owners,
 * locks and signals are the kernel's own. A typical test prepares a target in a fresh temporary
 * folder, saves to it, then compares the contents, the mode or inode, and the number of entries
 * left. The helpers save, saveError and checked turn a thrown Error into a plain value, because
 * much of the work runs in forked children that hand back just a number. Tests that need other
 * users' files or a mount skip themselves without root. The umask and the user id belong to the
 * whole process, so a test either puts them back or changes them in a child.
 */
#include "picturefiles/safefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "raster/error.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// Gives every test an empty folder of its own, so a count of its entries shows whether a temporary
// was left behind.
class SafeFileTest : public testing::Test {
protected:
    static std::string read(const fs::path& path) { return testing_support::readFile(path); }
    // Counts the top level, hidden names included: a leftover temporary beside the target shows up
    // here, one inside a subfolder does not.
    std::size_t entries() const { return m_temp.entries(); }

    testing_support::TempFolder m_temp;
    // A reference to the path inside m_temp, so m_temp has to stay declared above it: members are
    // initialised in order of declaration.
    const fs::path& m_folder = m_temp.path();
};

TEST_F(SafeFileTest, ReplacesTheTargetOnlyOnCommit) {
    const fs::path target = m_folder / "photo.jpg";
    std::ofstream(target) << "original";
    // Owner-only differs from the 0644 a new file gets under the common umask of 022, so the check
    // after the commit shows that the mode was carried over.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    {
        SafeFile file(target);
        file.write("new", 3);
        EXPECT_EQ(read(target), "original");
        file.commit();
    }
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // One entry means that the temporary became the target and nothing stayed beside it.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFileTest, AbandonedWriteLeavesTheOriginalAndNoTemporary) {
    const fs::path target = m_folder / "photo.jpg";
    std::ofstream(target) << "original";
    {
        // Leaving this block runs the destructor without a commit, which is the path taken when an
        // exception unwinds through a save.
        SafeFile file(target);
        file.write("half a pict", 11);
        // An error part-way: the writer is dropped without commit.
    }
    EXPECT_EQ(read(target), "original");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFileTest, ASaveKilledWhileWritingLeavesNothingForTheNextSaveToKeep) {
    const fs::path target = m_folder / "page.jpg";
    std::ofstream(target) << "original";
    // A save killed part-way: its process ends without committing or cleaning up.
    const pid_t child = fork();
    // _exit runs no destructors, so the temporary stays on disk as it would after a kill. The
    // flush before it gives the leftover real contents, since _exit would also drop what stdio
    // still buffers.
    if (child == 0) {
        SafeFile file(target);
        file.write("half a page", 11);
        std::fflush(file.stream());
        _exit(0);
    }
    int status = 0;
    // The leftover counts as abandoned once its process has ended and its lock is gone, so the
    // parent waits before it starts another save.
    waitpid(child, &status, 0);
    ASSERT_EQ(entries(), 2u);  // the page and the hidden leftover

    // Not ours to remove: a save of another file, one of ours still writing (it holds its
    // lock), and names that only look alike.
    std::ofstream(m_folder / ".other.jpg.quorlen-abcd1234") << "x";
    // Three characters after the dash here, then eight in upper case on the next name: near misses
    // of the pattern that have to survive the clean-up.
    std::ofstream(m_folder / ".page.jpg.quorlen-abc") << "x";
    std::ofstream(m_folder / ".page.jpg.quorlen-ABCD1234") << "x";
    std::optional<SafeFile> running;
    // This writer lives in the same process as the next one, so a temporary in use has to be
    // recognised even between two writers of one process. The optional keeps it open across the
    // other save.
    running.emplace(m_folder / "page.jpg");
    running->write("still writing", 13);

    SafeFile next(target);
    next.write("new", 3);
    next.commit();
    EXPECT_EQ(read(target), "new");
    // The page, the three look-alikes and the running save's file.
    EXPECT_EQ(entries(), 5u);
    // The running save still commits after another one replaced the target, and the last commit
    // wins. Its temporary turns into the page, so the count drops from five to four.
    running->commit();
    EXPECT_EQ(read(target), "still writing");
    EXPECT_EQ(entries(), 4u);
}

using testing_support::inChild;
using testing_support::kNobody;

// Runs `write` as an ordinary user, as root passes every permission check: in a child that
// gives up root when the tests run as root. Returns what `write` returned, or -1.
int asOrdinaryUser(const std::function<int()>& write) {
    // An ordinary user needs no child and runs the function directly. Under root the function runs
    // in another process, so changes it makes to captured variables are lost and just the returned
    // number counts.
    return ::geteuid() != 0 ? write() : inChild(kNobody, write);
}

// 0 when the save succeeds, 1 when it fails with a message naming the file, 2 otherwise.
int save(const fs::path& target, const std::string& contents) {
    // The writer is declared inside the try, so it is destroyed before the handler runs: by the
    // time a failure is returned, its clean-up is over and the folder can be counted.
    try {
        SafeFile file(target);
        file.write(contents.data(), contents.size());
        file.commit();
        return 0;
    } catch (const Error& error) {
        // A failure whose message lacks the file name gives 2, so a test that expects 1 checks the
        // wording as well as the refusal.
        return std::string(error.what()).find(target.filename().string()) != std::string::npos ? 1
                                                                                               : 2;
    }
}

TEST_F(SafeFileTest, PermissionsDecideAsForAPlainWrite) {
    // The ordinary user owns nothing here: the folder and files are opened up or closed by mode.
    fs::permissions(m_folder, fs::perms::all);
    const fs::path target = m_folder / "photo.jpg";
    std::ofstream(target) << "original";

    // The folder is open to everyone, so a rename over the read-only file would succeed. The save
    // still has to refuse, because a plain write to a 0444 file fails.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(asOrdinaryUser([&] { return save(target, "new"); }), 1) << "a read-only file";
    EXPECT_EQ(read(target), "original");

    // A writable file in a folder that takes no new files is written in place.
    fs::permissions(target, fs::perms::all);
    // Mode 0755 keeps a user who does not own the folder from creating a temporary in it, which
    // leaves writing to the target itself as the one way to save.
    fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(asOrdinaryUser([&] { return save(target, "new"); }), 0) << "a read-only folder";
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(), 1u);
    // A new file there cannot be made.
    EXPECT_EQ(asOrdinaryUser([&] { return save(m_folder / "other.jpg", "x"); }), 1);
    EXPECT_FALSE(fs::exists(m_folder / "other.jpg"));
}

TEST_F(SafeFileTest, SymbolicLinksAreWrittenThroughAndStayLinks) {
    const fs::path elsewhere = m_folder / "album";
    fs::create_directory(elsewhere);
    std::ofstream(elsewhere / "photo.jpg") << "original";
    // A relative link counts from the folder that holds it, not from the working directory, so
    // resolving it has to join the two.
    fs::create_symlink("album/photo.jpg", m_folder / "link.jpg");
    fs::create_symlink("link.jpg", m_folder / "link-to-link.jpg");
    fs::create_symlink("album/new.jpg", m_folder / "dangling.jpg");

    // Two hops: link-to-link.jpg leads to link.jpg, which leads to album/photo.jpg. A rename over
    // either link would replace it with a regular file, which the next two checks would show.
    EXPECT_EQ(save(m_folder / "link-to-link.jpg", "new"), 0);
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.jpg"));
    EXPECT_TRUE(fs::is_symlink(m_folder / "link-to-link.jpg"));
    EXPECT_EQ(read(elsewhere / "photo.jpg"), "new");
    // A link to a file not there yet makes the file, as a plain write does.
    EXPECT_EQ(save(m_folder / "dangling.jpg", "made"), 0);
    EXPECT_TRUE(fs::is_symlink(m_folder / "dangling.jpg"));
    EXPECT_EQ(read(elsewhere / "new.jpg"), "made");
    // The album folder and the three links; photo.jpg and new.jpg lie inside album and are not
    // counted.
    EXPECT_EQ(entries(), 4u);
}

// A rename would give this name a new inode and leave the other name with the old picture, so a
// file with several links has to be written in place.
TEST_F(SafeFileTest, HardLinkedFilesKeepTheirInode) {
    const fs::path target = m_folder / "photo.jpg";
    // 25 bytes, longer than the three that replace them: an in-place write that did not cut the
    // file would leave 22 old bytes after "new".
    std::ofstream(target) << "a longer original picture";
    fs::create_hard_link(target, m_folder / "other-name.jpg");
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    EXPECT_EQ(save(target, "new"), 0);
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read(m_folder / "other-name.jpg"), "new");
    EXPECT_EQ(entries(), 2u);
}

TEST_F(SafeFileTest, LongestLegalNameAndNewFilesTakeThePlainMode) {
    // 246 + 4 = 250 characters. The hidden form, a dot before the name and ".quorlen-" with eight
    // characters after it, adds 18 and makes 268, above the usual limit of 255 bytes, so a
    // temporary cannot carry this name whole.
    const fs::path target = m_folder / (std::string(246, 'n') + ".jpg");
    // A new file gets 0666 without the umask bits: 0666 & ~027 = 0640, the mode checked below. The
    // umask is put back before the checks.
    const mode_t previous = ::umask(027);
    const int result = save(target, "new");
    ::umask(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFileTest, FullDiskKeepsTheOriginal) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Writing into /dev/full fails with "no space"; the rename target stays untouched.
    const fs::path target = m_folder / "photo.jpg";
    std::ofstream(target) << "original";
    SafeFile file(target);
    // freopen keeps the same FILE object and changes what lies behind it, so the writer goes on
    // using its stream without noticing and its next flush meets the full device.
    std::FILE* full = std::freopen("/dev/full", "wb", file.stream());
    ASSERT_NE(full, nullptr);
    const std::string big(1 << 16, 'x');
    // stdio may report the lack of space during the write or not until the commit flushes its
    // buffer. Both calls stand in one block because either may be the one to throw.
    EXPECT_THROW(
        {
            file.write(big.data(), big.size());
            file.commit();
        },
        Error);
    EXPECT_EQ(read(target), "original");
}

// The error a save meets, or "" when it succeeds.
std::string saveError(const fs::path& target, const std::string& contents) {
    // Keeps the whole message, for tests that compare its wording. Exceptions of other types are
    // not caught and fail the test.
    try {
        SafeFile file(target);
        file.write(contents.data(), contents.size());
        file.commit();
        return "";
    } catch (const Error& error) {
        return error.what();
    }
}

// 0 when checkSaveTarget accepts `target`, else 1.
int checked(const fs::path& target) {
    // Asks for the verdict without writing anything; tests call it on a target they also save to,
    // to show that the two agree.
    try {
        checkSaveTarget(target);
        return 0;
    } catch (const Error&) {
        return 1;
    }
}

TEST_F(SafeFileTest, LinksOthersMayHavePlantedAreNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "links of other users can only be made as root";
    }
    using testing_support::kOther;
    constexpr const char* kShared =
        "It is a link that another user may have planted in a shared folder";
    constexpr const char* kTheirs =
        "It is a link that another user may have planted in a folder of theirs";
    // One kind of folder a link may lie in. Group or world write lets others create a link there,
    // and the sticky bit does not prevent that, as it limits just renaming and removal. A 0755
    // folder of another user is closed to the rest, but its owner can still plant a link. In the
    // saver's own 0755 folder nobody else but root can, so a link there is followed whoever owns
    // it.
    struct Folder {
        const char* what;
        mode_t mode;
        bool othersOwn;       // owned by another user, else by the one who saves
        const char* refusal;  // why another user's link in it is not followed, or null
    };
    // The group of every folder is the saver's (nobody's is nogroup, 65534), as a team's is.
    const Folder folders[] = {
        {"a team's folder (group-writable, setgid, not sticky)", 02775, false, kShared},
        {"a sticky folder anyone may write", 01777, false, kShared},
        {"another user's folder", 0755, true, kTheirs},
        {"the saver's own folder", 0755, false, nullptr},
    };
    // Saver and Root are the same uid when root saves; for nobody they differ, which shows that
    // root's links are followed for other users too.
    enum class LinkOwner { Saver, Other, Root };
    // With this setting off the kernel follows such links for a plain write, and comparing with it
    // would prove nothing, so the last check in the loop depends on it.
    const bool kernelProtects = read("/proc/sys/fs/protected_symlinks").starts_with("1");
    fs::permissions(m_folder, fs::perms::all);
    // Two savers, four folders, three link owners and two places for the victim make 48 rounds,
    // each with both folders built anew.
    for (const uid_t saver : {uid_t{0}, kNobody}) {
        for (const Folder& folder : folders) {
            for (const LinkOwner owner : {LinkOwner::Saver, LinkOwner::Other, LinkOwner::Root}) {
                for (const bool inside : {true, false}) {
                    const uid_t linkOwner = owner == LinkOwner::Saver   ? saver
                                            : owner == LinkOwner::Other ? kOther
                                                                        : 0;
                    SCOPED_TRACE(std::string(folder.what) + ", saved by uid " +
                                 std::to_string(saver) + ", a link of uid " +
                                 std::to_string(linkOwner) + " to a file " +
                                 (inside ? "in that folder" : "in the saver's private folder"));
                    const fs::path shared = m_folder / "shared";
                    const fs::path home = m_folder / "home";
                    fs::remove_all(shared);
                    fs::remove_all(home);
                    fs::create_directory(shared);
                    fs::create_directory(home);
                    ASSERT_EQ(::chown(home.c_str(), saver, saver), 0);
                    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
                    // The victim's place does not enter into the expected result: whether a link
                    // is followed depends on who owns it and on the folder it lies in, not on
                    // where it points.
                    const fs::path victim = (inside ? shared : home) / "victim.txt";
                    testing_support::writeFile(victim, "original");
                    ASSERT_EQ(::chown(victim.c_str(), saver, saver), 0);
                    const fs::path link = shared / "sheet-1.jpg";
                    fs::create_symlink(victim, link);
                    // lchown changes the link itself; chown would follow it and give the victim
                    // away instead.
                    ASSERT_EQ(::lchown(link.c_str(), linkOwner, linkOwner), 0);
                    ASSERT_EQ(::chown(shared.c_str(), folder.othersOwn ? kOther : saver, saver), 0);
                    ASSERT_EQ(::chmod(shared.c_str(), folder.mode), 0);

                    // A link of the saver or of root is followed in all four folders, another
                    // user's just where the row has no refusal. In the sticky folder, for example,
                    // the link of kOther is refused and root's is followed.
                    const bool followed = owner != LinkOwner::Other || folder.refusal == nullptr;
                    // The text is compared inside the child, since just a number comes back: 0 for
                    // saved, 1 for exactly the expected message, 2 for any other error.
                    const int saved = inChild(saver, [&] {
                        const std::string error = saveError(link, "new");
                        if (error.empty()) {
                            return 0;
                        }
                        const std::string expected = "Cannot create file \"" + link.string() +
                                                     "\". " +
                                                     (folder.refusal ? folder.refusal : "");
                        return error == expected ? 1 : 2;
                    });
                    EXPECT_EQ(saved, followed ? 0 : 1);
                    EXPECT_EQ(read(victim), followed ? "new" : "original");
                    EXPECT_TRUE(fs::is_symlink(link));
                    EXPECT_EQ(inChild(saver, [&] { return checked(link); }), followed ? 0 : 1);
                    if (followed && kernelProtects) {
                        // Never a link the kernel refuses to a plain write.
                        const int plain = inChild(saver, [&] {
                            // Opened without O_CREAT or O_TRUNC, so this changes nothing and just
                            // asks whether the kernel lets this user through the link.
                            const int fd = ::open(link.c_str(), O_WRONLY | O_APPEND);
                            return fd >= 0 ? 0 : 1;
                        });
                        EXPECT_EQ(plain, 0);
                    }
                }
            }
        }
    }
}

TEST_F(SafeFileTest, AChainOfLinksIsRefusedAtTheOneAnotherUserMayHavePlanted) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "links of other users can only be made as root";
    }
    using testing_support::kOther;
    fs::permissions(m_folder, fs::perms::all);
    const fs::path shared = m_folder / "shared";
    fs::create_directory(shared);
    // mkdir applies the umask, so the mode is set separately. 02777 lets anyone create entries and
    // has no sticky bit.
    ASSERT_EQ(::chmod(shared.c_str(), 02777), 0);
    const fs::path victim = m_folder / "victim.txt";
    testing_support::writeFile(victim, "original");
    fs::create_symlink(victim, shared / "planted");
    ASSERT_EQ(::lchown((shared / "planted").c_str(), kOther, kOther), 0);
    // The user's own link, in the user's own folder, to the planted one.
    fs::create_directory(m_folder / "mine");
    fs::create_symlink(shared / "planted", m_folder / "mine/sheet.jpg");
    // The first hop, from mine/sheet.jpg, is the saver's own link in the saver's own folder and
    // passes; the second, shared/planted, is refused. The message starts with the name the user
    // gave and ends with the link at fault, so judging the first link alone would not be enough.
    EXPECT_EQ(saveError(m_folder / "mine/sheet.jpg", "new"),
              "Cannot create file \"" + (m_folder / "mine/sheet.jpg").string() +
                  "\". It is a link that another user may have planted in a shared folder (" +
                  (shared / "planted").string() + ")");
    EXPECT_EQ(read(victim), "original");
}

// The permissions of the temporary while the contents are still coming, and of the file after.
TEST_F(SafeFileTest, TheTemporaryIsNeverMoreReadableThanTheTarget) {
    struct Case {
        const char* what;
        std::optional<mode_t> target;
        // The umask in force during the save, then the mode expected of the temporary before the
        // commit and of the target after it.
        mode_t umask, whileWritten, after;
    };
    // An existing target passes on its own mode whatever the umask: 0644 stays 0644 under 077. A
    // new file is private at 0600 until the commit, then takes 0666 without the umask bits: 0644
    // for 022, 0640 for 027.
    const Case cases[] = {
        {"a private file", 0600, 022, 0600, 0600},
        {"a file its group may read", 0640, 022, 0640, 0640},
        {"a file everyone may read", 0644, 077, 0644, 0644},
        {"a new file", std::nullopt, 022, 0600, 0644},
        {"a new file under a strict umask", std::nullopt, 027, 0600, 0640},
    };
    const fs::path target = m_folder / "private.pdf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(target);
        if (c.target) {
            testing_support::writeFile(target, "original");
            ASSERT_EQ(::chmod(target.c_str(), *c.target), 0);
            // Just root can give a file to a group it does not belong to, so the group is checked
            // in that case alone.
            if (::geteuid() == 0) {
                // The group too, before anything is written.
                ASSERT_EQ(::chown(target.c_str(), 0, kNobody), 0);
            }
        }
        const mode_t previous = ::umask(c.umask);
        {
            SafeFile file(target);
            file.write("page 1 of many", 14);
            // Without the flush the bytes could still sit in the stdio buffer, and the mode would
            // be checked on an empty file.
            ASSERT_EQ(std::fflush(file.stream()), 0);
            std::vector<fs::path> temporaries;
            for (const auto& entry : fs::directory_iterator(m_folder)) {
                if (entry.path().filename().string().starts_with(".private.pdf.quorlen")) {
                    temporaries.push_back(entry.path());
                }
            }
            ASSERT_EQ(temporaries.size(), 1u);
            struct stat info {};
            ASSERT_EQ(::stat(temporaries[0].c_str(), &info), 0);
            // The mask drops the file type and keeps the permission, setuid, setgid and sticky
            // bits.
            EXPECT_EQ(info.st_mode & 07777, c.whileWritten);
            if (c.target && ::geteuid() == 0) {
                // The group has to be right before the commit too: with mode 0640, a wrong group
                // could read the contents while they are being written.
                EXPECT_EQ(info.st_gid, kNobody);
            }
            file.commit();
        }
        ::umask(previous);
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.after);
        EXPECT_EQ(read(target), "page 1 of many");
    }
}

// Runs `probe` in a child with a ramfs, which reserves no room (fallocate is not supported, as on
// NFSv3 and FUSE), mounted over `folder` in a mount namespace of its own. 98 when this process
// may not mount.
int onRamfs(const fs::path& folder, const std::function<int()>& probe) {
    return inChild(::geteuid(), [&] {
        // The order matters: first a mount namespace of its own, then every mount in it made
        // private so that nothing spreads back to the parent's, and then the ramfs. The namespace
        // ends with its last process, so nothing has to be unmounted.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("quorlen-test", folder.c_str(), "ramfs", 0, "mode=0777") != 0) {
            return 98;
        }
        return probe();
    });
}

TEST_F(SafeFileTest, InPlaceWritesWorkWhereNoRoomCanBeReserved) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a ramfs needs root";
    }
    // Three reasons to write in place: a rename would split the linked names, would give the file
    // to the one who saves, or cannot happen because no temporary can be made.
    enum class Kind { HardLinked, OtherOwner, FolderTakesNoNewFile };
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::HardLinked, "a file with another link"},
        {Kind::OtherOwner, "a file of another user"},
        {Kind::FolderTakesNoNewFile, "a file in a folder that takes no new file"},
    };
    const std::string original = "the original contents of the page";
    // One replacement is far longer than the 33-byte original and one is shorter, so the file has
    // to grow in one round and be cut in the other.
    const std::string contents[] = {std::string(100000, 'n'), "new"};
    fs::permissions(m_folder, fs::perms::all);  // for the ordinary user
    const fs::path folder = m_folder / "ramfs";
    fs::create_directory(folder);
    // One bit a failed check, for the message.
    const int failures = onRamfs(folder, [&] {
        int failed = 0;
        // Each round takes the next bit: 1 and 2 for the hard link, 4 and 8 for the other owner,
        // 16 and 32 for the closed folder, 64 for the size limit. A result of 8 means that the
        // short contents failed on another user's file.
        int bit = 1;
        for (const auto& [kind, what] : kinds) {
            for (const std::string& replacement : contents) {
                const fs::path inner = folder / "album";
                fs::remove_all(inner);
                fs::create_directory(inner);
                const fs::path target = inner / "photo.jpg";
                testing_support::writeFile(target, original);
                ::chmod(target.c_str(), 0666);
                struct stat before {};
                ::stat(target.c_str(), &before);
                int saved = 0;
                if (kind == Kind::HardLinked) {
                    fs::create_hard_link(target, inner / "other.jpg");
                    saved = save(target, replacement);
                } else if (kind == Kind::OtherOwner) {
                    ::chown(target.c_str(), kNobody, kNobody);
                    saved = save(target, replacement);
                } else {
                    ::chmod(inner.c_str(), 0755);
                    // The new child inherits this mount namespace and so sees the ramfs. As nobody
                    // it may write the 0666 file but create nothing in root's 0755 folder.
                    saved = inChild(kNobody, [&] { return save(target, replacement); });
                }
                struct stat after {};
                ::stat(target.c_str(), &after);
                // An unchanged inode shows that the file was written in place and not replaced by
                // a rename.
                if (saved != 0 || read(target) != replacement || after.st_ino != before.st_ino) {
                    failed |= bit;
                }
                bit <<= 1;
            }
        }
        // A limit met while writing beyond the old end stops the save before the old contents
        // are touched: the file stays as it was, and the error claims nothing else.
        const int limited = inChild(::geteuid(), [&] {
            const fs::path target = folder / "limited.jpg";
            testing_support::writeFile(target, original);
            fs::create_hard_link(target, folder / "limited-link.jpg");
            // By default this signal ends the process; ignored, it lets the write fail with EFBIG,
            // which the save can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit is 33 + 10 = 43 bytes and the new contents need 1000, so growing the file
            // fails past its old end. A save that began by overwriting the start would already
            // have lost the original.
            const rlimit limit{original.size() + 10, original.size() + 10};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const std::string error = saveError(target, std::string(1000, 'n'));
            return error.find("File too large") != std::string::npos &&
                           error.find("in place") == std::string::npos && read(target) == original
                       ? 0
                       : 1;
        });
        return failed | (limited != 0 ? bit : 0);
    });
    if (failures == 98) {
        GTEST_SKIP() << "no ramfs: this process may not mount";
    }
    // Bits from the lowest: each kind with longer, then shorter contents; then the limit.
    EXPECT_EQ(failures, 0);
}

TEST_F(SafeFileTest, OnlyRegularFilesAreReplaced) {
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> make;
        // The type seen after following links, as fs::status does, so the row with a link to a
        // pipe expects a fifo.
        fs::file_type kind;
        const char* why;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& p) { return fs::create_directory(p); },
         fs::file_type::directory, "Is a directory"},
        {"a pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0666) == 0; },
         fs::file_type::fifo, "Not a regular file"},
        {"a character device",
         [](const fs::path& p) {
             return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;  // as /dev/null
         },
         fs::file_type::character, "Not a regular file"},
        {"a link to a pipe",
         [this](const fs::path& p) {
             return ::mkfifo((m_folder / "pipe").c_str(), 0666) == 0 &&
                    ::symlink("pipe", p.c_str()) == 0;
         },
         fs::file_type::fifo, "Not a regular file"},
    };
    const fs::path target = m_folder / "page.jpg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            fs::remove_all(entry.path());
        }
        if (!c.make(target)) {
            ADD_FAILURE() << "cannot make it here";  // a device needs root
            continue;
        }
        // Counted after the target is made, because the last case puts two entries in the folder,
        // the pipe and the link to it.
        const std::size_t before = entries();
        // Opening a pipe for writing blocks while nobody reads it, so the type has to be checked
        // before such an open, or the test would hang here.
        const std::string error = saveError(target, "new");
        EXPECT_NE(error.find("\"" + target.string() + "\". " + c.why), std::string::npos) << error;
        EXPECT_THROW(checkSaveTarget(target), Error);
        EXPECT_EQ(fs::status(target).type(), c.kind);
        EXPECT_EQ(entries(), before);
    }
}

// A save under way in another thread and one in the thread the signal interrupts: both
// temporaries go, the files stay as they were, and the process ends as a shell expects.
TEST_F(SafeFileTest, EndingSignalsRemoveTheTemporariesOfSavesUnderWay) {
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case c :
         {Case{SIGINT, "SIGINT"}, Case{SIGTERM, "SIGTERM"}, Case{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        const fs::path target = m_folder / "page.jpg";
        testing_support::writeFile(target, "original");
        int messages[2];
        ASSERT_EQ(::pipe(messages), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // Called in the child before either save begins, so the test process keeps its own
            // signal handling. The message goes to the pipe, where the parent can read it.
            endSavesCleanlyOnSignals("probe", messages[1]);
            std::atomic<bool> writing{false};
            std::thread other([&] {
                SafeFile file(m_folder / "run.pdf");
                file.write("%PDF-", 5);
                // Set after the writer exists and has taken its first bytes, so the main thread
                // knows that this save is under way.
                writing = true;
                // The thread never leaves this loop, so its writer is never destroyed: if the
                // temporary goes, the signal handling removed it.
                for (;;) {
                    ::pause();
                }
            });
            SafeFile file(target);
            file.write("half a page", 11);
            // Raising the signal any earlier could end the process before the other temporary
            // exists, and the test would pass without having tried two saves.
            while (!writing) {
                std::this_thread::yield();
            }
            ::raise(c.signal);
            ::_exit(0);
        }
        ::close(messages[1]);
        const auto [status, said] = testing_support::waitForChild(child, messages[0]);
        ASSERT_TRUE(WIFEXITED(status));
        // The shell's convention for a process ended by a signal: SIGINT is 2 and gives 130,
        // SIGTERM gives 143, SIGHUP gives 129. If the signal did not end the child, it would leave
        // with 0 and fail here.
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        EXPECT_EQ(said, std::string("probe: interrupted (") + c.name + ")\n");
        EXPECT_EQ(read(target), "original");
        // Just page.jpg remains: both temporaries are gone, and run.pdf, never committed, was not
        // created.
        EXPECT_EQ(entries(), 1u);
    }
}

}  // namespace
}  // namespace quorlen
