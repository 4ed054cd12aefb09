/*
 * Starts a program through posix_spawn on a worker thread and, when wait options are set, waits
 * for its end through a pidfd. TProcess holds the settings; Run fixes them into a Launch, creates
 * a TProcessThread that owns a stop eventfd, and starts it. The worker spawns the program, calls
 * OnIdle, then polls the pidfd and its stop event, reaps the child and reports the exit code.
 * Worker and launcher share a Link whose mutex-guarded pointer the destructor clears, so a worker
 * that outlives its launcher calls nothing. A waited run signals the launcher's finished eventfd
 * when it ends, and WaitWhileActive polls that eventfd.
 */
#include "builder/core/Process.h"

#include "package/AnsiText.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quill::builder {

namespace {

int NewEvent() {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) throw std::runtime_error(std::string("Cannot create an event. ") + std::strerror(errno));
    return fd;
}

// Adds one to the eventfd counter so the event reads as ready, retrying on EINTR. Because the
// eventfd is non-blocking, a full counter gives EAGAIN and the loop stops.
void Signal(int event) {
    const std::uint64_t one = 1;
    while (::write(event, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// Reading resets the counter to zero. A counter that is already zero gives EAGAIN at once instead
// of blocking, because of EFD_NONBLOCK.
void Drain(int event) {
    std::uint64_t count = 0;
    while (::read(event, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

// The handle is set to -1, so a second call closes nothing.
void CloseHandle(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// What a worker starts, fixed when Run is called so that later property changes never reach it.
struct Launch {
    std::string Program;
    std::vector<std::string> Arguments;  // after the program's own path
    std::string Directory;
    TProcessOptions Options;
};

Launch MakeLaunch(const std::string& appName, const std::string& commandLine, const std::string& directory,
                   TProcessOptions options) {
    Launch launch;
    const std::string app(TrimControl(appName));
    const std::string line(TrimControl(commandLine));
    // Example: AppName "" with CommandLine "/bin/tool" gives Program "/bin/tool" and no arguments.
    // AppName "/bin/tool" with CommandLine "-x y" gives the single argument "-x y", unsplit.
    launch.Program = app.empty() ? line : app;
    if (!app.empty() && !line.empty()) launch.Arguments.push_back(line);
    launch.Directory = TrimControl(directory);
    // A relative path names a file in the builder's current folder, not in the program's.
    std::error_code error;
    if (!launch.Program.empty() && launch.Program.front() != '/') {
        std::filesystem::path absolute = std::filesystem::absolute(launch.Program, error);
        // If the conversion fails, the relative path is kept as it is.
        if (!error) launch.Program = absolute.string();
    }
    launch.Options = options;
    return launch;
}

struct ProcessInformation {
    pid_t ProcessId = 0;
    int ProcessHandle = -1;  // pidfd
};

// Starts the program without a shell; the child keeps only descriptors 0 to 2 and gets default
// signal handling. False when it cannot be started.
bool Spawn(const Launch& launch, ProcessInformation& info) {
    if (launch.Program.empty()) return false;
    // argv holds pointers into these strings, so words must stay alive and unresized until
    // posix_spawn returns.
    std::vector<std::string> words;
    words.push_back(launch.Program);
    words.insert(words.end(), launch.Arguments.begin(), launch.Arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    if (!launch.Directory.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, launch.Directory.c_str());
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // An empty mask and default handling for every signal take effect only because the flags set
    // below ask for them.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno; any non-zero result means no
    // child exists.
    const int result = ::posix_spawn(&pid, launch.Program.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return false;

    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // Not reaped yet, so the pid is still this child's: end and collect it.
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    info.ProcessId = pid;
    info.ProcessHandle = pidfd;
    return true;
}

// Waits for the program's end and collects it; its exit code, or 128 + the ending signal.
std::uint32_t Reap(int pidfd) {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) < 0) {
        if (errno != EINTR) return 0;
    }
    const auto status = static_cast<std::uint32_t>(info.si_status);
    // Example: a program that calls exit(3) gives 3, while one killed by SIGKILL (9) gives 137.
    return info.si_code == CLD_EXITED ? status : 128 + status;
}

void Kill(int pidfd) { ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0); }

// Collects a program that goes on running after its launcher stopped waiting.
void ReapLater(int pidfd) {
    // The detached thread takes over the pidfd and closes it once the child is collected, so
    // neither the launcher nor the worker has to stay.
    std::thread([pidfd] {
        Reap(pidfd);
        ::close(pidfd);
    }).detach();
}

}  // namespace

struct TProcess::Link {
    std::mutex Lock;
    TProcess* Launcher = nullptr;
};

class TProcessThread {
public:
    TProcessThread(std::shared_ptr<TProcess::Link> link, Launch launch)
        : link_(std::move(link)), launch_(std::move(launch)), stopEvent_(NewEvent()) {}
    ~TProcessThread() { CloseHandle(stopEvent_); }
    TProcessThread(const TProcessThread&) = delete;
    TProcessThread& operator=(const TProcessThread&) = delete;

    // The thread keeps the worker alive until it ends.
    static void Start(const std::shared_ptr<TProcessThread>& worker) {
        // The lambda holds a shared_ptr copy, so the worker object lives until Execute returns,
        // even after Detach or after the launcher drops worker_.
        worker->thread_ = std::thread([worker] { worker->Execute(); });
    }
    void Detach() { thread_.detach(); }
    void RequestStop() { Signal(stopEvent_); }
    bool IsCurrentThread() const { return thread_.get_id() == std::this_thread::get_id(); }
    // From the worker's own thread (a handler) it can only be let go.
    void Join() {
        if (!thread_.joinable()) return;
        if (IsCurrentThread())
            thread_.detach();
        else
            thread_.join();
    }

private:
    bool Waits() const { return !launch_.Options.Empty(); }

    // Runs action with the launcher while it exists.
    template <class Action>
    void WithLauncher(Action&& action) {
        // The lock is held while the handler runs, so the launcher's destructor, which takes the
        // same lock to clear Launcher, waits for a handler that is running. This is why a handler
        // must not destroy the launcher.
        std::lock_guard<std::mutex> lock(link_->Lock);
        if (link_->Launcher != nullptr) action(*link_->Launcher);
    }

    void Execute() {
        if (Spawn(launch_, info_)) {
            // OnIdle is called on every successful start, including a run that is not waited for.
            WithLauncher([](TProcess& launcher) {
                launcher.idle_ = true;
                if (launcher.OnIdle) launcher.OnIdle(launcher);
            });
            if (Waits())
                WaitForEnd();
            else
                Reap(info_.ProcessHandle);  // only to collect it; nothing is reported
        }
        Cleanup();
    }

    void WaitForEnd() {
        pollfd events[2] = {{info_.ProcessHandle, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        while (::poll(events, 2, -1) < 0 && errno == EINTR) {
        }
        // Both events can be ready at once. The program is then reaped, but the stopped wait
        // reports nothing.
        const bool stopped = (events[1].revents & POLLIN) != 0;
        if ((events[0].revents & POLLIN) != 0) {
            const std::uint32_t exitCode = Reap(info_.ProcessHandle);
            CloseHandle(info_.ProcessHandle);
            if (stopped) return;  // a stopped wait reports nothing
            WithLauncher([exitCode](TProcess& launcher) {
                if (launcher.OnFinished) launcher.NotifyFinished(exitCode);
            });
            return;
        }
        // The wait was stopped while the program runs.
        if (launch_.Options.Contains(TProcessOption::poForceExit)) {
            Kill(info_.ProcessHandle);
            Reap(info_.ProcessHandle);
        } else {
            ReapLater(info_.ProcessHandle);
            // The pidfd now belongs to the detached reaper, so -1 keeps Cleanup from closing it.
            info_.ProcessHandle = -1;
        }
    }

    void Cleanup() {
        CloseHandle(info_.ProcessHandle);
        // Only a waited run clears waiting_ and signals finishedEvent_; a run without options
        // never set waiting_.
        if (!Waits()) return;
        WithLauncher([](TProcess& launcher) {
            launcher.waiting_ = false;
            Signal(launcher.finishedEvent_);
        });
    }

    std::shared_ptr<TProcess::Link> link_;
    Launch launch_;
    ProcessInformation info_;
    int stopEvent_ = -1;
    std::thread thread_;
};

TProcess::TProcess() : link_(std::make_shared<Link>()), finishedEvent_(NewEvent()) { link_->Launcher = this; }

TProcess::~TProcess() {
    // StopWaiting joins the worker unless it is called on the worker's own thread. Clearing
    // Launcher afterwards, under the lock, leaves any worker that is still running with no
    // launcher to call.
    StopWaiting();
    {
        std::lock_guard<std::mutex> lock(link_->Lock);
        link_->Launcher = nullptr;
    }
    CloseHandle(finishedEvent_);
}

bool TProcess::Active() const { return !waitOptions_.Empty() && waiting_; }

const TProcessThread* TProcess::Thread() const { return waiting_ ? worker_.get() : nullptr; }

void TProcess::SetAppName(std::string value) {
    if (!Active()) appName_ = std::move(value);
}

void TProcess::SetCommandLine(std::string value) {
    if (!Active()) commandLine_ = std::move(value);
}

void TProcess::SetDirectory(std::string value) {
    if (!Active()) directory_ = std::move(value);
}

void TProcess::SetShowWindow(TShowWindow value) {
    if (!Active()) showWindow_ = value;
}

void TProcess::SetWaitOptions(TProcessOptions value) {
    if (!Active()) waitOptions_ = value;
}

void TProcess::JoinWorker() {
    if (!worker_) return;
    worker_->Join();
    worker_.reset();
}

// Drain clears the previous run's finished signal, so FinishedHandle becomes ready only when this
// run ends.
void TProcess::Run() {
    if (Active()) return;
    // A worker from an earlier run that ended but was never joined is joined and released here,
    // before worker_ is replaced.
    JoinWorker();
    Drain(finishedEvent_);
    auto worker = std::make_shared<TProcessThread>(link_, MakeLaunch(appName_, commandLine_, directory_, waitOptions_));
    if (waitOptions_.Empty()) {
        TProcessThread::Start(worker);
        worker->Detach();
        return;
    }
    // waiting_ is set before the thread starts, so Active is already true when the worker's
    // Cleanup may clear it.
    waiting_ = true;
    worker_ = worker;
    TProcessThread::Start(worker);
}

void TProcess::StopWaiting() {
    if (!worker_) return;
    worker_->RequestStop();
    // On the worker thread, joining is impossible, so worker_ is kept. The stop event ends the
    // poll once the handler returns.
    if (worker_->IsCurrentThread()) return;  // from a handler: the wait ends when it returns
    JoinWorker();
}

void TProcess::NotifyFinished(std::uint32_t exitCode) {
    if (waitOptions_.Contains(TProcessOption::poNoteExit) && OnFinished) OnFinished(*this, exitCode);
}

bool TProcess::WaitWhileActive(std::optional<std::chrono::milliseconds> timeout) const {
    // The deadline is used only when a timeout is given. With no timeout, poll waits without
    // limit, and the loop ends once Active turns false.
    const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    while (Active()) {
        int wait = -1;
        if (timeout) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A timeout of zero, or one already spent, returns false at once while the launcher is
            // Active.
            if (left.count() <= 0) return false;
            wait = static_cast<int>(left.count());
        }
        pollfd event{finishedEvent_, POLLIN, 0};
        // A poll error other than EINTR ends the wait and reports the state at that moment.
        if (::poll(&event, 1, wait) < 0 && errno != EINTR) return !Active();
    }
    return true;
}

}  // namespace quill::builder
