/*
 * Checks OutputFile, which writes a new file for a target path and replaces the target only on
 * Commit, with the mode it was given. Until Commit the target keeps its old contents. An
 * OutputFile dropped without Commit, whether by an exception or by killing its process, leaves the
 * folder as it was, for both temporary kinds. Links at the target are followed as the kernel's own
 * open follows them, and they stay links. Folders, pipes, sockets and devices are refused with a
 * "Cannot write file" message naming the target. The umask-based default modes and IsSameFile are
 * covered too.
 */
#include "package/OutputFile.h"

#include "support/TestSupport.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quill {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Sorted so the comparison doesn't depend on the order the folder lists its entries.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, CommitReplacesTheTargetWithTheGivenMode) {
    test::TempDir dir;
    const std::string target = dir / "book.exe";
    test::WriteFile(target, "old contents, longer than the new ones");
    // The old file is 0600, so the 0751 checked later can only come from the constructor.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    {
        OutputFile out(target, 0751);
        out.Stream().Write("new");
        EXPECT_EQ(test::ReadFile(target), "old contents, longer than the new ones");
        // The file being written has no name yet.
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"book.exe"});
        out.Commit();
    }
    // The new contents are shorter, and no tail of the old ones survives the replacement.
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
            // The exception destroys out before any Commit, which must discard the half-written
            // file.
            throw std::runtime_error("the write failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(test::ReadFile(target), "old");
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"book.exe"});

        // A fresh OutputFile on the same target works after the abandoned one.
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
    // Without a pipe no child is started, and child stays as the caller set it.
    if (::pipe(pipeEnds) != 0) return {};
    child = ::fork();
    // In the child: run body, send its line, then pause until the parent kills it, so no
    // destructor or exit handler runs after body.
    if (child == 0) {
        ::alarm(120);  // a child that hangs ends, and with it the parent's read
        ::close(pipeEnds[0]);
        const std::string line = body() + "\n";
        // Exit status 3 marks a failed write to the pipe; the parent then reads end of file and
        // returns what it has.
        if (::write(pipeEnds[1], line.data(), line.size()) < 0) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(pipeEnds[1]);
    // The parent closed its own write end first, or read would never see end of file if the child
    // died without writing.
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
        // Allocated with new and never deleted, so the writer is still open, with its data
        // written, when the child is killed.
        auto* out = new OutputFile(target, 0755);  // never destroyed: the process is killed
        out->Stream().Write(std::string(1 << 20, 'x'));
        return std::string("written");
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(written, "written");
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have ended by the parent's SIGKILL, not by its alarm or an exit of its own.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // With the process gone and nothing cleaned up, no temporary file is left and the target is
    // unchanged.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"book.exe"});
    EXPECT_EQ(test::ReadFile(target), "old");
}

// A full disk and a file-size limit fail the same write; the message names the target.
TEST(OutputFile, AFailedWriteNamesTheTargetNotATemporaryFile) {
    test::TempDir dir;
    const std::string target = dir / "book.exe";
    pid_t child = 0;
    const std::string message = InChild(child, [&] {
        // Ignoring SIGXFSZ turns a write past the limit into an EFBIG error instead of ending the
        // process; the limit and the signal setting hold for the whole process, hence the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes is below the 65536 written, so the write must fail.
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
    // The target did not exist before, and the failed writer leaves nothing behind.
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// The kind of file at path, links not followed.
mode_t KindAt(const fs::path& path) {
    struct stat info {};
    // lstat reports a link as S_IFLNK instead of its target's kind, and a missing path gives 0.
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Every file below folder with its kind, links not followed.
std::vector<std::pair<std::string, mode_t>> Tree(const fs::path& folder) {
    std::vector<std::pair<std::string, mode_t>> tree;
    // By default the iterator doesn't descend through links to folders, so a link to real shows
    // once, as a link.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        tree.emplace_back(entry.path().lexically_relative(folder).string(), KindAt(entry.path()));
    std::sort(tree.begin(), tree.end());
    return tree;
}

void MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is kept back, so the path stays terminated; binding
    // creates the socket file, which outlives the closed descriptor.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// A character device like /dev/null, made in the test's own folder; false where that needs a
// privilege the test lacks.
bool MakeDevice(const fs::path& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

// Each target is "out.exe" in a folder that also holds real/book.exe. A target is written
// through to the file named by written, links staying links; or refused with a message holding
// refusal, and then nothing in the folder changes.
TEST(OutputFile, TargetsAreFollowedAsTheKernelFollowsThemAndOnlyRegularFilesAreReplaced) {
    // written is null for a target that must be refused; make returns false where the case cannot
    // be set up, and the comma operator gives true after calls whose result is not needed.
    const struct {
        const char* what;
        std::function<bool(const fs::path&)> make;  // false: not possible here, skipped
        const char* written;
        std::string refusal;
    } cases[] = {
        {"plain file", [](const fs::path& d) { return fs::copy_file(d / "real/book.exe", d / "out.exe"); },
         "out.exe", {}},
        {"new file", [](const fs::path&) { return true; }, "out.exe", {}},
        {"link to a file", [](const fs::path& d) { return fs::create_symlink("real/book.exe", d / "out.exe"), true; },
         "real/book.exe", {}},
        {"link to a link",
         [](const fs::path& d) {
             fs::create_directories(d / "links");
             fs::create_symlink("../real/book.exe", d / "links/relative.exe");
             // An absolute link to a relative link: the relative one resolves against links, not
             // against the folder holding out.exe.
             fs::create_symlink(d / "links/relative.exe", d / "out.exe");
             return true;
         },
         "real/book.exe", {}},
        {"dangling link", [](const fs::path& d) { return fs::create_symlink("real/new.exe", d / "out.exe"), true; },
         "real/new.exe", {}},
        {"link loop", [](const fs::path& d) { return fs::create_symlink("out.exe", d / "out.exe"), true; }, nullptr,
         std::strerror(ELOOP)},
        {"folder", [](const fs::path& d) { return fs::create_directory(d / "out.exe"); }, nullptr,
         "It is a folder, not a regular file."},
        {"link to a folder", [](const fs::path& d) { return fs::create_directory_symlink("real", d / "out.exe"), true; },
         nullptr, "It is a folder, not a regular file."},
        {"named pipe", [](const fs::path& d) { return ::mkfifo((d / "out.exe").c_str(), 0666) == 0; }, nullptr,
         "It is a named pipe, not a regular file."},
        {"link to a named pipe",
         [](const fs::path& d) {
             fs::create_symlink("real/pipe", d / "out.exe");
             // The link is made before its pipe, and whether mkfifo succeeds decides if the case
             // runs.
             return ::mkfifo((d / "real/pipe").c_str(), 0666) == 0;
         },
         nullptr, "It is a named pipe, not a regular file."},
        {"socket", [](const fs::path& d) { return MakeSocket(d / "out.exe"), true; }, nullptr,
         "It is a socket, not a regular file."},
        {"device", [](const fs::path& d) { return MakeDevice(d / "out.exe"); }, nullptr,
         "It is a device, not a regular file."},
        {"link to a device",
         [](const fs::path& d) { return fs::create_symlink("real/null", d / "out.exe"), MakeDevice(d / "real/null"); },
         nullptr, "It is a device, not a regular file."},
    };
    for (const auto& c : cases) {
        for (const OutputFile::Temporary temporary : {OutputFile::Temporary::Unnamed, OutputFile::Temporary::Named}) {
            SCOPED_TRACE(c.what);
            test::TempDir dir;
            test::WriteFile(dir / "real/book.exe", "old");
            if (!c.make(dir.Path())) {
                std::printf("skipped \"%s\": it cannot be made here\n", c.what);
                continue;
            }
            const std::string target = dir / "out.exe";
            // Snapshot of every path and its kind, compared after each writer is gone.
            const auto before = Tree(dir.Path());
            // A refused target throws from the constructor, and the tree must be exactly as
            // before.
            if (!c.written) {
                try {
                    OutputFile out(target, 0750, temporary);
                    ADD_FAILURE() << "not refused";
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + target + "\". " + c.refusal);
                }
                EXPECT_EQ(Tree(dir.Path()), before);
                continue;
            }
            {
                // Dropped without Commit, and the tree, links included, must match the snapshot.
                OutputFile abandoned(target, 0750, temporary);
                abandoned.Stream().Write("never committed");
            }
            EXPECT_EQ(Tree(dir.Path()), before);
            {
                OutputFile out(target, 0750, temporary);
                out.Stream().Write("new");
                out.Commit();
            }
            EXPECT_EQ(test::ReadFile(dir / c.written), "new");
            EXPECT_EQ(FileModeOf(dir / c.written), 0750u);
            // Links stay links, and nothing else is left behind.
            auto expected = before;
            // For a new file or a dangling link the written path did not exist before and must now
            // be a regular file; every other entry keeps its kind.
            if (std::find_if(before.begin(), before.end(), [&](const auto& e) { return e.first == c.written; }) ==
                before.end())
                expected.emplace_back(c.written, S_IFREG);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Tree(dir.Path()), expected);
            // real/book.exe changes only when the target leads to it through links.
            EXPECT_EQ(test::ReadFile(dir / "real/book.exe"), std::string(c.written) == "real/book.exe" ? "new" : "old");
        }
    }
}

// A link in a sticky shared folder, made by another user, to a file of this one (the kernel's
// fs.protected_symlinks may forbid following it): the output goes where the kernel's own open
// of the link goes, and nowhere when it refuses.
TEST(OutputFile, ALinkInAStickyFolderIsFollowedOnlyWhereTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a link owned by another user needs root";
    test::TempDir dir;
    test::WriteFile(dir / "victim.txt", "the victim's own text");
    fs::create_directory(dir / "shared");
    // All permissions plus the sticky bit, like a shared temporary folder.
    fs::permissions(dir / "shared", fs::perms::all | fs::perms::sticky_bit);
    const std::string link = dir / "shared/book.exe";
    fs::create_symlink(dir / "victim.txt", link);
    constexpr uid_t Nobody = 65534;
    ASSERT_EQ(::lchown(link.c_str(), Nobody, Nobody), 0);

    // The probe opens the link for writing as the kernel would, without creating anything;
    // O_NONBLOCK keeps the open from blocking.
    const int probe = ::open(link.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // errno is saved at once, before close and printf can change it.
    const int probeError = errno;
    if (probe >= 0) ::close(probe);
    std::printf("the kernel %s the link\n", probe >= 0 ? "follows" : "refuses");
    // Either outcome passes as long as OutputFile agrees with the probe; when it refuses, its
    // message carries the probe's own error text.
    try {
        OutputFile out(link, 0644);
        out.Stream().Write("ebook");
        out.Commit();
        EXPECT_GE(probe, 0) << "written where the kernel refuses to go";
        EXPECT_EQ(test::ReadFile(dir / "victim.txt"), "ebook");
    } catch (const std::runtime_error& e) {
        EXPECT_LT(probe, 0) << e.what();
        EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + link + "\". " + std::strerror(probeError));
        EXPECT_EQ(test::ReadFile(dir / "victim.txt"), "the victim's own text");
    }
    // The link itself is never replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST(OutputFile, MissingFolderIsAClearError) {
    test::TempDir dir;
    try {
        OutputFile out(dir / "no-such-folder/book.exe", 0755);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message must name the missing folder.
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
}

TEST(OutputFile, DefaultModesHonourTheUmask) {
    // umask returns the old mask, restored below since the mask holds for the whole process; with
    // 027, 0755 becomes 0750 and 0666 becomes 0640.
    mode_t old = ::umask(027);
    EXPECT_EQ(DefaultExecutableMode(), 0750u);
    EXPECT_EQ(DefaultFileMode(), 0640u);
    ::umask(old);
    EXPECT_EQ(DefaultExecutableMode(), 0755u & ~static_cast<unsigned>(old));
    EXPECT_EQ(DefaultFileMode(), 0666u & ~static_cast<unsigned>(old));
}

// Equal contents don't make two files the same; a hard link and a path through .. do, and a
// missing path matches nothing, not even itself.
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
