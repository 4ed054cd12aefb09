#include "package/OutputFile.h"

#include "support/TestSupport.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quill {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, CommitReplacesTheTargetWithTheGivenMode) {
    test::TempDir dir;
    const std::string target = dir / "book.exe";
    test::WriteFile(target, "old contents, longer than the new ones");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    {
        OutputFile out(target, 0751);
        out.Stream().Write("new");
        EXPECT_EQ(test::ReadFile(target), "old contents, longer than the new ones");
        // The file being written has no name yet.
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"book.exe"});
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

TEST(OutputFile, WithoutCommitTheOldTargetStaysAndNoTemporaryFileIsLeft) {
    for (const OutputFile::Temporary temporary : {OutputFile::Temporary::Unnamed, OutputFile::Temporary::Named}) {
        test::TempDir dir;
        const std::string target = dir / "book.exe";
        test::WriteFile(target, "old");
        try {
            OutputFile out(target, 0755, temporary);
            out.Stream().Write("half written");
            throw std::runtime_error("the write failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(test::ReadFile(target), "old");
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"book.exe"});

        OutputFile out(target, 0700, temporary);
        out.Stream().Write("whole");
        out.Commit();
        EXPECT_EQ(test::ReadFile(target), "whole");
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"book.exe"});
    }
}

// Runs body in a child process that reports one line through a pipe and then waits to be
// killed; returns the line.
template <class Body>
std::string InChild(pid_t& child, Body&& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    child = ::fork();
    if (child == 0) {
        ::alarm(120);  // a child that hangs ends, and with it the parent's read
        ::close(pipeEnds[0]);
        const std::string line = body() + "\n";
        if (::write(pipeEnds[1], line.data(), line.size()) < 0) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(pipeEnds[1]);
    std::string line;
    char c = 0;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(pipeEnds[0]);
    return line;
}

TEST(OutputFile, AProcessKilledMidWriteLeavesNothingBehind) {
    test::TempDir dir;
    const std::string target = dir / "book.exe";
    test::WriteFile(target, "old");
    pid_t child = 0;
    const std::string written = InChild(child, [&] {
        auto* out = new OutputFile(target, 0755);  // never destroyed: the process is killed
        out->Stream().Write(std::string(1 << 20, 'x'));
        return std::string("written");
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(written, "written");
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"book.exe"});
    EXPECT_EQ(test::ReadFile(target), "old");
}

// A full disk and a file-size limit fail the same write; the message names the target.
TEST(OutputFile, AFailedWriteNamesTheTargetNotATemporaryFile) {
    test::TempDir dir;
    const std::string target = dir / "book.exe";
    pid_t child = 0;
    const std::string message = InChild(child, [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            OutputFile out(target, 0755);
            out.Stream().Write(std::string(1 << 16, 'x'));
            return std::string("no error");
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    });
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(message, "Cannot write file \"" + target + "\". " + std::strerror(EFBIG));
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// A link as the target is written through: its final target gets the new bytes, links stay links.
TEST(OutputFile, ALinkIsWrittenThroughAndStaysALink) {
    test::TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "links");
    test::WriteFile(dir / "real/book.exe", "old");
    fs::create_symlink("../real/book.exe", dir / "links/relative.exe");
    fs::create_symlink(dir / "links/relative.exe", dir / "chain.exe");
    fs::create_symlink("real/new.exe", dir / "dangling.exe");
    for (const OutputFile::Temporary temporary : {OutputFile::Temporary::Unnamed, OutputFile::Temporary::Named}) {
        for (const std::string name : {"links/relative.exe", "chain.exe"}) {
            SCOPED_TRACE(name);
            OutputFile out(dir / name, 0750, temporary);
            out.Stream().Write("new by " + name);
            out.Commit();
            EXPECT_TRUE(fs::is_symlink(dir / name));
            EXPECT_EQ(test::ReadFile(dir / "real/book.exe"), "new by " + name);
            EXPECT_EQ(FileModeOf(dir / "real/book.exe"), 0750u);
        }
    }
    {
        OutputFile out(dir / "dangling.exe", 0700);
        out.Stream().Write("made");
        out.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.exe"));
    EXPECT_EQ(test::ReadFile(dir / "real/new.exe"), "made");
    EXPECT_EQ(FolderEntries(dir / "real"), (std::vector<std::string>{"book.exe", "new.exe"}));
    EXPECT_EQ(FolderEntries(dir / "links"), std::vector<std::string>{"relative.exe"});

    fs::create_symlink("loop.exe", dir / "loop.exe");
    EXPECT_THROW(OutputFile(dir / "loop.exe", 0700), std::runtime_error);
}

TEST(OutputFile, MissingFolderIsAClearError) {
    test::TempDir dir;
    try {
        OutputFile out(dir / "no-such-folder/book.exe", 0755);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
}

TEST(OutputFile, DefaultExecutableModeHonoursTheUmask) {
    mode_t old = ::umask(027);
    EXPECT_EQ(DefaultExecutableMode(), 0750u);
    ::umask(old);
    EXPECT_EQ(DefaultExecutableMode(), 0755u & ~static_cast<unsigned>(old));
}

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
