#pragma once
// Starts another program and, when asked to, waits for it on a worker thread and reports its
// end. The program is started by its path as given, with no shell and no command-line
// parsing; the worker waits and kills through a pidfd and collects every program it started,
// also one it was not asked to wait for.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace quill::builder {

// The state in which the program is asked to show its first window (the Windows show
// commands of ShowWindowValues). Kept for callers; a Linux program has no such request.
enum class TShowWindow {
    swHide,
    swMaximize,
    swMinimize,
    swRestore,
    swShow,
    swShowDefault,
    swShowMaximized,
    swShowMinimized,
    swShowMinNoActive,
    swShowNA,
    swShowNoActivate,
    swShowNormal,
};
constexpr std::array<int, 12> ShowWindowValues = {0, 3, 6, 9, 5, 10, 3, 2, 7, 8, 4, 1};

enum class TProcessOption : std::uint8_t {
    poNoteExit,   // report the program's end through OnFinished
    poForceExit,  // end the program when the wait is stopped while it runs
};

// A set of options; any non-empty set makes the launcher wait for the program.
class TProcessOptions {
public:
    constexpr TProcessOptions() = default;
    constexpr TProcessOptions(std::initializer_list<TProcessOption> options) {
        for (TProcessOption option : options) bits_ |= Bit(option);
    }
    constexpr bool Contains(TProcessOption option) const { return (bits_ & Bit(option)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr std::uint8_t Bits() const { return bits_; }  // bit 0 poNoteExit, bit 1 poForceExit
    constexpr bool operator==(const TProcessOptions&) const = default;

private:
    static constexpr std::uint8_t Bit(TProcessOption option) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(option));
    }
    std::uint8_t bits_ = 0;
};

class TProcess;
// The program's exit code: its own, or 128 + the signal that ended it.
using TProcessEvent = std::function<void(TProcess& sender, std::uint32_t exitCode)>;
using TNotifyEvent = std::function<void(TProcess& sender)>;

class TProcessThread;

class TProcess {
public:
    TProcess();
    // Stops waiting (ending the program when poForceExit is set); never blocks on a program
    // that goes on running.
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    // True while a worker waits for the program (WaitOptions not empty).
    bool Active() const;

    // The program's path; empty: CommandLine is the program's path.
    const std::string& AppName() const { return appName_; }
    // The program's path when AppName is empty; otherwise its one argument (passed unsplit).
    const std::string& CommandLine() const { return commandLine_; }
    // The program's working folder; empty: the builder's own.
    const std::string& Directory() const { return directory_; }
    TShowWindow ShowWindow() const { return showWindow_; }
    TProcessOptions WaitOptions() const { return waitOptions_; }
    // The setters are ignored while Active.
    void SetAppName(std::string value);
    void SetCommandLine(std::string value);
    void SetDirectory(std::string value);
    void SetShowWindow(TShowWindow value);
    void SetWaitOptions(TProcessOptions value);

    // True once the last run's program was started.
    bool Idle() const { return idle_; }
    // The worker while it waits; null otherwise.
    const TProcessThread* Thread() const;

    // Called on the worker thread; assign them before Run. They must neither destroy the
    // launcher nor wait for the thread that owns it.
    TProcessEvent OnFinished;  // the program ended (only with poNoteExit)
    TNotifyEvent OnIdle;       // the program was started

    // Starts the program; nothing while Active. With empty WaitOptions the launcher forgets
    // the worker at once and never becomes Active.
    void Run();
    // Ends the wait at once (ending the program when poForceExit is set); afterwards the
    // launcher is not Active and reports nothing more of that run.
    void StopWaiting();
    // Calls OnFinished when poNoteExit is set.
    void NotifyFinished(std::uint32_t exitCode);

    // A descriptor that is readable once a wait has ended, until the next Run: a window waits
    // on it (for instance through a socket notifier) instead of polling Active.
    int FinishedHandle() const { return finishedEvent_; }
    // Blocks until the launcher is not Active, at most timeout; true when it is not Active.
    bool WaitWhileActive(std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

private:
    friend class TProcessThread;
    struct Link;

    void JoinWorker();

    std::string appName_;
    std::string commandLine_;
    std::string directory_;
    TShowWindow showWindow_ = TShowWindow::swShowNormal;
    TProcessOptions waitOptions_;
    std::atomic<bool> idle_{false};
    std::atomic<bool> waiting_{false};
    std::shared_ptr<TProcessThread> worker_;  // the waiting worker, joined before it is dropped
    std::shared_ptr<Link> link_;              // how workers reach the launcher while it exists
    int finishedEvent_ = -1;
};

}  // namespace quill::builder
