#include "picturefiles/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

TEST_F(SafeFileTest, FolderWithoutWriteAccessFailsWithAMessage) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    const fs::path target = m_folder / "photo.jpg";
    std::ofstream(target) << "original";
    fs::permissions(m_folder, fs::perms::owner_write, fs::perm_options::remove);
    try {
        SafeFile file(target);
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("photo.jpg"), std::string::npos);
    }
    EXPECT_EQ(read(target), "original");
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
