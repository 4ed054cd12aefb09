/*
 * Tests OutputFile, which writes to a temporary file in the target's folder. Commit replaces the
 * target with that file and applies the given mode; without Commit, the target keeps its old
 * contents and the temporary file is gone. Also covers DefaultExecutableMode, which is 0755
 * cleared by the umask, and IsSameFile, which compares device and inode.
 */
#include "builder/core/OutputFile.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace quill {
namespace {

namespace fs = std::filesystem;

// Sorted names in a folder, used to show that no temporary file is left beside the target.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The old contents are longer than "new", so reading back exactly "new" shows the target was
// replaced whole. The 0751 mode is applied even though the old file was 0600.
TEST(OutputFile, CommitReplacesTheTargetWithTheGivenMode) {
    test::TempDir dir;
    const std::string target = dir / "book.exe";
    test::WriteFile(target, "old contents, longer than the new ones");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    {
        OutputFile out(target, 0751);
        EXPECT_EQ(fs::path(out.TemporaryPath()).parent_path(), dir.Path());
        out.Stream().Write("new");
        EXPECT_EQ(test::ReadFile(target), "old contents, longer than the new ones");
        out.Commit();
    }
    EXPECT_EQ(test::ReadFile(target), "new");
    EXPECT_EQ(FileModeOf(target), 0751u);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"book.exe"});
}

TEST(OutputFile, CommitCreatesAMissingTarget) {
    test::TempDir dir;
    const std::string target = dir / "tool.exe";
    {
        OutputFile out(target, 0700);
        out.Stream().Write("tool");
        out.Commit();
    }
    EXPECT_EQ(test::ReadFile(target), "tool");
    EXPECT_EQ(FileModeOf(target), 0700u);
}

// The exception leaves the scope before Commit; afterwards only the untouched target remains in
// the folder.
TEST(OutputFile, WithoutCommitTheOldTargetStaysAndNoTemporaryFileIsLeft) {
    test::TempDir dir;
    const std::string target = dir / "book.exe";
    test::WriteFile(target, "old");
    try {
        OutputFile out(target, 0755);
        out.Stream().Write("half written");
        throw std::runtime_error("the write failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(test::ReadFile(target), "old");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"book.exe"});
}

// The constructor already fails, and its message names the missing folder.
TEST(OutputFile, MissingFolderIsAClearError) {
    test::TempDir dir;
    try {
        OutputFile out(dir / "no-such-folder/book.exe", 0755);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
}

// Umask 027 clears group write and all bits for others: 0755 & ~027 = 0750. The old umask is then
// restored and checked against the same formula.
TEST(OutputFile, DefaultExecutableModeHonoursTheUmask) {
    mode_t old = ::umask(027);
    EXPECT_EQ(DefaultExecutableMode(), 0750u);
    ::umask(old);
    EXPECT_EQ(DefaultExecutableMode(), 0755u & ~static_cast<unsigned>(old));
}

// A hard link and a path through ".." count as the same file. A missing file on either side gives
// false, even when both sides name the same missing path.
TEST(OutputFile, IsSameFileComparesDeviceAndInode) {
    test::TempDir dir;
    test::WriteFile(dir / "sub/x.exe", "same");
    test::WriteFile(dir / "y.exe", "same");
    fs::create_hard_link(dir / "sub/x.exe", dir / "link.exe");
    EXPECT_TRUE(IsSameFile(dir / "sub/x.exe", dir / "sub/x.exe"));
    EXPECT_TRUE(IsSameFile(dir / "sub/x.exe", dir / "link.exe"));
    EXPECT_TRUE(IsSameFile(dir / "sub/x.exe", dir / "sub/../sub/x.exe"));
    EXPECT_FALSE(IsSameFile(dir / "sub/x.exe", dir / "y.exe"));
    EXPECT_FALSE(IsSameFile(dir / "sub/x.exe", dir / "missing.exe"));
    EXPECT_FALSE(IsSameFile(dir / "missing.exe", dir / "missing.exe"));
}

}  // namespace
}  // namespace quill
