/*
 * Tests TProcess, which starts a program and, when wait options are set, watches it on a worker
 * thread until it ends. When the program ends, the launcher calls OnIdle and OnFinished with its
 * exit code. The tests write small shell scripts that leave marker files. They poll those files
 * and the process table, because the program and the worker give no event to wait on. Cases cover
 * paths with blanks, the app-name form, starting without wait options, programs that cannot start,
 * destruction while waiting, and StopWaiting without forced exit.
 */
#include "builder/core/Process.h"

#include "support/TestSupport.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <thread>

namespace quill::builder {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An executable shell script.
void WriteScript(const std::string& path, const std::string& body) {
    test::WriteFile(path, "#!/bin/sh\n" + body + "\n");
    // Owner-only read, write and execute, so the script can be run directly through its shebang
    // line.
    fs::permissions(path, fs::perms::owner_all);
}

// Checks condition until it holds, at most 20 s; whether it holds. What the other program and
// the launcher's threads do gives no event to wait on.
template <class Condition>
bool Eventually(Condition&& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Polls every 5 ms; a condition still false at the 20 s deadline yields false instead of
    // hanging the test.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Waits until the file exists with a complete last line.
std::string AwaitLine(const std::string& path) {
    std::string text;
    const bool written = Eventually([&] {
        std::error_code error;
        if (fs::exists(path, error)) text = test::ReadFile(path);
        // A trailing newline shows the echo finished, so a partly written file is simply read
        // again on the next poll.
        return !text.empty() && text.back() == '\n';
    });
    // The newline is dropped. On timeout, a text naming the path comes back so the comparison
    // fails with a readable message.
    return written ? text.substr(0, text.size() - 1) : "(nothing written to " + path + ")";
}

TEST(Process, ReportsTheExitCodeOfAProgramAtAPathWithBlanks) {
    test::TempDir dir;
    // Read as an unquoted command line, this path would start ".../with".
    WriteScript(dir / "with", "echo wrong > \"$(dirname \"$0\")/decoy\"");
    const std::string program = dir / "with blank/my ebook";
    // The script records its argument count, which must be 0, and exits with 7 for OnFinished to
    // report.
    WriteScript(program, "echo \"$#\" > \"$(dirname \"$0\")/started\"\nexit 7");

    TProcess launcher;
    std::atomic<int> idleCalls = 0;
    std::atomic<std::uint32_t> exitCode = 0;
    std::atomic<int> finishedCalls = 0;
    launcher.OnIdle = [&](TProcess&) { ++idleCalls; };
    launcher.OnFinished = [&](TProcess& sender, std::uint32_t code) {
        EXPECT_EQ(&sender, &launcher);
        exitCode = code;
        ++finishedCalls;
    };
    launcher.SetCommandLine(program);
    launcher.SetWaitOptions({TProcessOption::poNoteExit});
    launcher.Run();
    // Waits up to 60 s for the worker. After that, OnFinished and OnIdle have each run once and
    // the thread handle is cleared.
    ASSERT_TRUE(launcher.WaitWhileActive(60s));
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(exitCode, 7u);
    EXPECT_EQ(idleCalls, 1);
    EXPECT_TRUE(launcher.Idle());
    EXPECT_EQ(AwaitLine(dir / "with blank/started"), "0") << "started with no arguments";
    EXPECT_FALSE(fs::exists(dir / "decoy"));
    EXPECT_EQ(launcher.Thread(), nullptr);
}

TEST(Process, AppNameGetsTheCommandLineAsOneArgumentInItsDirectory) {
    test::TempDir dir;
    WriteScript(dir / "show args", "echo \"$#:$1:$(pwd)\" > \"$(dirname \"$0\")/args\"");
    fs::create_directories(dir.Path() / "work dir");
    TProcess launcher;
    // The blanks around the app name are trimmed. The command line then reaches the script
    // unchanged as a single argument, quotes included, and the script runs in the set working
    // directory.
    launcher.SetAppName("  " + (dir / "show args") + "  ");
    launcher.SetCommandLine("two words \"quoted\"");
    launcher.SetDirectory(dir / "work dir");
    launcher.SetWaitOptions({TProcessOption::poForceExit});
    launcher.Run();
    ASSERT_TRUE(launcher.WaitWhileActive(60s));
    EXPECT_EQ(AwaitLine(dir / "args"), "1:two words \"quoted\":" + (dir / "work dir"));
}

// The threads of this process.
std::size_t ThreadCount() {
    // Counts the entries of /proc/self/task, one per thread of this process, so it depends on
    // Linux procfs.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

TEST(Process, WithoutWaitOptionsItStartsButIsNeverActive) {
    test::TempDir dir;
    WriteScript(dir / "quick", "echo done > \"$(dirname \"$0\")/marker\"");
    std::atomic<int> finishedCalls = 0;
    // Taken before Run so that the end of the worker started for the program can be seen later.
    const std::size_t threadsBefore = ThreadCount();
    {
        TProcess launcher;
        launcher.OnFinished = [&](TProcess&, std::uint32_t) { ++finishedCalls; };
        launcher.SetCommandLine(dir / "quick");
        launcher.Run();
        // Without wait options the launcher never becomes active and keeps no thread, so setters
        // still take effect.
        EXPECT_FALSE(launcher.Active());
        EXPECT_EQ(launcher.Thread(), nullptr);
        launcher.SetCommandLine("changed");  // accepted: the launcher is not waiting
        EXPECT_EQ(launcher.CommandLine(), "changed");
    }  // destroyed right after Run: the program still runs
    EXPECT_EQ(AwaitLine(dir / "marker"), "done");
    // The worker collects the program and ends; once it has ended it can report nothing more.
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= threadsBefore; })) << "the worker still runs";
    EXPECT_EQ(finishedCalls, 0);
}

TEST(Process, ProgramThatCannotStartEndsTheWaitAtOnce) {
    test::TempDir dir;
    test::WriteFile(dir / "not a program", "plain text");
    // A missing file, a text file without execute permission and an empty command line each fail
    // to start.
    for (const std::string& path : {dir / "missing.exe", dir / "not a program", std::string()}) {
        SCOPED_TRACE(path);
        TProcess launcher;
        std::atomic<int> calls = 0;
        launcher.OnIdle = [&](TProcess&) { ++calls; };
        launcher.OnFinished = [&](TProcess&, std::uint32_t) { ++calls; };
        launcher.SetCommandLine(path);
        launcher.SetWaitOptions({TProcessOption::poNoteExit, TProcessOption::poForceExit});
        launcher.Run();
        // A failed start never becomes active, so the wait returns at once, neither callback runs
        // and Idle stays false.
        EXPECT_TRUE(launcher.WaitWhileActive(60s));
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(launcher.Idle());
    }
}

TEST(Process, DestroyingWhileWaitingKillsTheProgram) {
    test::TempDir dir;
    // exec lets sleep take over the script's process id, so the written pid is the process that
    // must be ended.
    WriteScript(dir / "long", "echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 600");
    auto launcher = std::make_unique<TProcess>();
    std::atomic<int> finishedCalls = 0;
    launcher->OnFinished = [&](TProcess&, std::uint32_t) { ++finishedCalls; };
    launcher->SetCommandLine(dir / "long");
    launcher->SetWaitOptions({TProcessOption::poNoteExit, TProcessOption::poForceExit});
    launcher->Run();
    const pid_t pid = static_cast<pid_t>(std::stol(AwaitLine(dir / "pid")));
    EXPECT_TRUE(launcher->Active());
    EXPECT_NE(launcher->Thread(), nullptr);

    // While active, Run and the setters are ignored.
    launcher->SetCommandLine("other");
    launcher->SetWaitOptions({});
    launcher->Run();
    EXPECT_EQ(launcher->CommandLine(), dir / "long");
    EXPECT_EQ(launcher->WaitOptions(), (TProcessOptions{TProcessOption::poNoteExit, TProcessOption::poForceExit}));
    // The 50 ms wait times out because the program sleeps for 600 s.
    EXPECT_FALSE(launcher->WaitWhileActive(50ms));

    // Destroying the launcher while it waits with poForceExit ends the program and collects it.
    // kill with signal 0 then fails with ESRCH, which it would not for an uncollected child.
    launcher.reset();
    EXPECT_EQ(::kill(pid, 0), -1) << "the program still runs or was not collected";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(finishedCalls, 0);
}

TEST(Process, StopWaitingWithoutForceExitLeavesTheProgramRunning) {
    test::TempDir dir;
    WriteScript(dir / "waits", "echo $$ > \"$(dirname \"$0\")/pid\"\nwhile [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.05; done");
    TProcess launcher;
    launcher.SetCommandLine(dir / "waits");
    launcher.SetWaitOptions({TProcessOption::poNoteExit});
    launcher.Run();
    const pid_t pid = static_cast<pid_t>(std::stol(AwaitLine(dir / "pid")));
    // Without poForceExit, StopWaiting only leaves the active state; the program keeps running
    // until the go file appears.
    launcher.StopWaiting();
    EXPECT_FALSE(launcher.Active());
    EXPECT_EQ(::kill(pid, 0), 0) << "the program was ended";
    test::WriteFile(dir / "go", "");
    // It ends on its own and is collected by the launcher's side, not left a zombie.
    EXPECT_TRUE(Eventually([&] { return ::kill(pid, 0) == -1; }));
}

}  // namespace
}  // namespace quill::builder
