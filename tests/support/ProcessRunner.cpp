/*
 * Starts a program with posix_spawn, its standard output and error sent through two pipes, and
 * reads both until the program closes them or the deadline passes. The child gets this process's
 * environment, with the entries of extraEnv in place of inherited ones of the same name. Once the
 * pipes are done, the program's end is awaited through a pidfd under the same deadline. A program
 * still running then is killed with SIGKILL, and waitpid reaps it in every case for its exit code
 * or signal.
 */
#include "ProcessRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quill::test {

namespace {

// Whether the child pid ends before the deadline.
bool EndsBy(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    // A pidfd becomes readable when the process ends, so polling it waits for the end without
    // reaping the child, which is left for the later waitpid; when the pidfd cannot be opened the
    // answer is false.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return false;
    pollfd end{pidfd, POLLIN, 0};
    int ready = -1;
    do {
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        // A deadline already past gives poll a timeout of 0, not a negative one, which poll would
        // take as waiting forever.
        ready = ::poll(&end, 1, static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
    } while (ready < 0 && errno == EINTR);
    ::close(pidfd);
    return ready > 0;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                         std::chrono::milliseconds timeout) {
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps these ends out of the program; the dup2 actions below give it copies as
    // descriptors 1 and 2, and such copies do not carry the flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    // A variable of extraEnv replaces the inherited one of the same name.
    auto overridden = [&](std::string_view entry) {
        // The name keeps its '=' so that PATH does not match PATHEXT; for example "HOME=/x" gives
        // "HOME=". An entry without '=' gives an empty name, which any extraEnv entry matches.
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        for (const std::string& e : extraEnv)
            if (e.compare(0, name.size(), name) == 0) return true;
        return false;
    };
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e)
        if (!overridden(*e)) envStrings.emplace_back(*e);
    for (const auto& e : extraEnv) envStrings.push_back(e);
    std::vector<char*> envp, args;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);

    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    // The parent's write ends must be closed, or the reads below would never see end of file while
    // this process still holds them.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned));
    }

    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // A read cut short by a signal leaves the pipe open; end of file or any other error
            // closes it and counts it out.
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    // A program may close its output and go on running: its end, too, is awaited only until the
    // deadline.
    if (!result.timedOut && !EndsBy(pid, deadline)) {
        result.timedOut = true;
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    // Reaps the child, also after SIGKILL, so that status then reports the signal while exitCode
    // stays -1.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace quill::test
