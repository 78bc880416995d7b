#include "picturefiles/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "raster/error.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;

class SafeFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorlen-safe-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_folder);
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()));
    }

    fs::path m_folder;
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
