#include "picturefiles/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "raster/error.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;

class SafeFileTest : public testing::Test {
protected:
    static std::string read(const fs::path& path) { return testing_support::readFile(path); }
    std::size_t entries() const { return m_temp.entries(); }

    testing_support::TempFolder m_temp;
    const fs::path& m_folder = m_temp.path();
};

TEST_F(SafeFileTest, ReplacesTheTargetOnlyOnCommit) {
    const fs::path target = m_folder / "photo.jpg";
    std::ofstream(target) << "original";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    {
        SafeFile file(target);
        file.write("new", 3);
        EXPECT_EQ(read(target), "original");
        file.commit();
    }
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFileTest, AbandonedWriteLeavesTheOriginalAndNoTemporary) {
    const fs::path target = m_folder / "photo.jpg";
    std::ofstream(target) << "original";
    {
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
    if (child == 0) {
        SafeFile file(target);
        file.write("half a page", 11);
        std::fflush(file.stream());
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(entries(), 2u);  // the page and the hidden leftover

    // Not ours to remove: a save of another file, one of ours still writing (it holds its
    // lock), and names that only look alike.
    std::ofstream(m_folder / ".other.jpg.quorlen-abcd1234") << "x";
    std::ofstream(m_folder / ".page.jpg.quorlen-abc") << "x";
    std::ofstream(m_folder / ".page.jpg.quorlen-ABCD1234") << "x";
    std::optional<SafeFile> running;
    running.emplace(m_folder / "page.jpg");
    running->write("still writing", 13);

    SafeFile next(target);
    next.write("new", 3);
    next.commit();
    EXPECT_EQ(read(target), "new");
    // The page, the three look-alikes and the running save's file.
    EXPECT_EQ(entries(), 5u);
    running->commit();
    EXPECT_EQ(read(target), "still writing");
    EXPECT_EQ(entries(), 4u);
}

// Runs `write` as an ordinary user, as root passes every permission check: in a child that
// gives up root when the tests run as root. Returns what `write` returned, or -1.
int asOrdinaryUser(const std::function<int()>& write) {
    if (::geteuid() != 0) {
        return write();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped ? write() : 99);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when the save succeeds, 1 when it fails with a message naming the file, 2 otherwise.
int save(const fs::path& target, const std::string& contents) {
    try {
        SafeFile file(target);
        file.write(contents.data(), contents.size());
        file.commit();
        return 0;
    } catch (const Error& error) {
        return std::string(error.what()).find(target.filename().string()) != std::string::npos ? 1
                                                                                               : 2;
    }
}

TEST_F(SafeFileTest, PermissionsDecideAsForAPlainWrite) {
    // The ordinary user owns nothing here: the folder and files are opened up or closed by mode.
    fs::permissions(m_folder, fs::perms::all);
    const fs::path target = m_folder / "photo.jpg";
    std::ofstream(target) << "original";

    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(asOrdinaryUser([&] { return save(target, "new"); }), 1) << "a read-only file";
    EXPECT_EQ(read(target), "original");

    // A writable file in a folder that takes no new files is written in place.
    fs::permissions(target, fs::perms::all);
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
    fs::create_symlink("album/photo.jpg", m_folder / "link.jpg");
    fs::create_symlink("link.jpg", m_folder / "link-to-link.jpg");
    fs::create_symlink("album/new.jpg", m_folder / "dangling.jpg");

    EXPECT_EQ(save(m_folder / "link-to-link.jpg", "new"), 0);
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.jpg"));
    EXPECT_TRUE(fs::is_symlink(m_folder / "link-to-link.jpg"));
    EXPECT_EQ(read(elsewhere / "photo.jpg"), "new");
    // A link to a file not there yet makes the file, as a plain write does.
    EXPECT_EQ(save(m_folder / "dangling.jpg", "made"), 0);
    EXPECT_TRUE(fs::is_symlink(m_folder / "dangling.jpg"));
    EXPECT_EQ(read(elsewhere / "new.jpg"), "made");
    EXPECT_EQ(entries(), 4u);
}

TEST_F(SafeFileTest, HardLinkedFilesKeepTheirInode) {
    const fs::path target = m_folder / "photo.jpg";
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
    const fs::path target = m_folder / (std::string(246, 'n') + ".jpg");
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
    std::FILE* full = std::freopen("/dev/full", "wb", file.stream());
    ASSERT_NE(full, nullptr);
    const std::string big(1 << 16, 'x');
    EXPECT_THROW(
        {
            file.write(big.data(), big.size());
            file.commit();
        },
        Error);
    EXPECT_EQ(read(target), "original");
}

}  // namespace
}  // namespace quorlen
