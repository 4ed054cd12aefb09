/*
 * Helpers for the end-to-end tests, built on Linux's /proc and on external programs. They find a
 * child process by its executable, the TCP ports it listens on and the page server among them.
 * They also count pixels of a colour in a screen grab, run a private Xvfb display and type a login
 * with xdotool. The pid from ChildRunning feeds ListeningPorts and PageServerPort. Programs take
 * DISPLAY from the environment when they start, so a PrivateDisplay must exist before a program
 * meant to show on it is launched.
 */
#include "E2eSupport.h"

#include "support/LoopbackSockets.h"
#include "support/ProcessRunner.h"

#include <QImage>
#include <QString>

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// posix_spawn is handed this process's own environment, so the X server inherits it.
extern char** environ;

namespace quill::e2e {

namespace fs = std::filesystem;

// Returns the first match in /proc order, or 0 when this process has no child running program.
pid_t ChildRunning(const std::string& program) {
    const std::string self = std::to_string(::getpid());
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        // Skips non-process entries such as "self".
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name in parentheses may itself hold spaces or ')', so the fields are read
        // after the last ')': first the state, then the parent pid.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 1));
        std::string state, parent;
        fields >> state >> parent;
        if (parent != self) continue;
        // The exe link is compared lexically, so program must be spelled as the kernel reports it;
        // a link that cannot be read gives an empty path and no match.
        if (fs::read_symlink(entry.path() / "exe", error) == fs::path(program)) return std::stoi(pid);
    }
    return 0;
}

// The process's socket descriptors matched against the listening sockets of /proc/net/tcp.
std::vector<int> ListeningPorts(pid_t pid) {
    std::set<std::string> sockets;
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        // A socket's link reads "socket:[inode]"; for "socket:[4242]" (13 characters), substr(8,
        // 4) keeps "4242".
        if (target.rfind("socket:[", 0) == 0) sockets.insert(target.substr(8, target.size() - 9));
    }
    std::vector<int> ports;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // The tenth column is the inode, matched against the socket inodes gathered above.
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (state != "0A" || sockets.count(inode) == 0) continue;  // 0A: listening
        // The local address is hex "address:port"; for "0100007F:13BF" the part after the colon,
        // read in base 16, gives 5055.
        ports.push_back(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
    }
    return ports;
}

int PageServerPort(pid_t pid) {
    for (int port : ListeningPorts(pid))
        if (port >= 5055 && test::ViewerAnswers(port)) return port;
    return 0;
}

// The grab runs as a separate program on xcb for at most 30 seconds; a nonzero exit gives -1.
int PixelsOnScreen(QRgb colour, const std::string& shotPath) {
    const test::ProcessResult grab =
        test::RunProcess({std::string(E2E_SCREEN_GRAB), shotPath}, {"QT_QPA_PLATFORM=xcb"}, std::chrono::seconds(30));
    if (grab.exitCode != 0) return -1;
    // RGB32 makes every scanline an array of QRgb; an image that fails to load has height 0 and
    // counts 0.
    const QImage shot = QImage(QString::fromStdString(shotPath)).convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if (std::abs(qRed(line[x]) - qRed(colour)) <= 3 && std::abs(qGreen(line[x]) - qGreen(colour)) <= 3 &&
                std::abs(qBlue(line[x]) - qBlue(colour)) <= 3)
                ++count;
    }
    return count;
}

namespace {

constexpr const char* XServer = "/usr/bin/Xvfb";
constexpr const char* KeyTool = "/usr/bin/xdotool";
// One deadline covers the whole read of the display number, however many bytes it takes.
constexpr int DisplayStartMs = 30000;

// The display number the server writes to its -displayfd descriptor, read up to its line end.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DisplayStartMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Empty text means failure in every case here: deadline passed, poll error, end of file
        // (the server gone) or a read error.
        if (left.count() <= 0) return {};
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return {};
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        if (c == '\n') return number;
        number += c;
    }
}

}  // namespace

PrivateDisplay::PrivateDisplay() {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    ::fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);  // the write end goes to the server
    std::vector<std::string> argv = {XServer,  "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                                     "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's output and error streams go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&server_, XServer, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    const std::string number = spawned == 0 ? ReadDisplayNumber(pipeEnds[0]) : std::string();
    ::close(pipeEnds[0]);
    // Anything other than plain digits is refused; a server that did start is then killed and
    // reaped before the throw.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        if (spawned == 0) {
            ::kill(server_, SIGKILL);
            ::waitpid(server_, nullptr, 0);
        }
        throw std::runtime_error(std::string("cannot start the X server ") + XServer);
    }
    name_ = ":" + number;
    // The previous DISPLAY is kept only if one was set, so the destructor can tell restoring it
    // from unsetting it.
    if (const char* display = std::getenv("DISPLAY")) previous_ = display;
    ::setenv("DISPLAY", name_.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    if (previous_)
        ::setenv("DISPLAY", previous_->c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    ::kill(server_, SIGTERM);
    // Reaping is retried while a signal interrupts the wait, so the server never lingers as a
    // zombie.
    while (::waitpid(server_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::string LogIn(const std::string& user, const std::string& password) {
    // Every step runs as its own xdotool process, in order; "%1" is the first window the search
    // found.
    const std::vector<std::vector<std::string>> steps = {
        // The prompt, once it shows, takes the keyboard; its first edit is the user name.
        {"search", "--sync", "--onlyvisible", "--name", "^Login$", "windowfocus", "--sync", "%1"},
        {"type", "--delay", "30", user},
        {"key", "Tab"},
        {"type", "--delay", "30", password},
        {"key", "Return"},
    };
    for (const std::vector<std::string>& step : steps) {
        std::vector<std::string> argv = {KeyTool};
        argv.insert(argv.end(), step.begin(), step.end());
        test::ProcessResult run = test::RunProcess(argv, {}, std::chrono::seconds(90));
        // A search gives up when a window it looks at goes away meanwhile (the browser's
        // short-lived windows); looking again is safe, typing again would not be.
        for (int retry = 0; run.exitCode != 0 && step.front() == "search" && retry < 20; ++retry) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            run = test::RunProcess(argv, {}, std::chrono::seconds(90));
        }
        // The message carries the failed step's standard error.
        if (run.exitCode != 0) return "xdotool " + step.front() + " failed: " + run.err;
    }
    return {};
}

std::vector<std::string> EntryNames(const TRes_invoker& archive) {
    std::vector<std::string> names;
    // Entries are taken by index from 0 to EntryCount() - 1.
    for (std::int32_t i = 0; i < archive.EntryCount(); ++i) names.push_back(EntryName(archive.GetEntry(i)));
    return names;
}

}  // namespace quill::e2e
