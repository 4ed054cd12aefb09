#pragma once
// Whether the window system the GUI library will pick can be reached, decided before the
// application object exists: the library ends the process with an abort when it can open none.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quill::viewer {

// The environment variables the choice depends on; an unset variable is nothing.
struct DisplayEnvironment {
    std::optional<std::string> Platform{};        // QT_QPA_PLATFORM
    std::optional<std::string> Display{};         // DISPLAY
    std::optional<std::string> WaylandDisplay{};  // WAYLAND_DISPLAY
    std::optional<std::string> WaylandSocket{};   // WAYLAND_SOCKET, a descriptor handed over
    std::optional<std::string> RuntimeDir{};      // XDG_RUNTIME_DIR
    std::optional<std::string> SessionType{};     // XDG_SESSION_TYPE

    static DisplayEnvironment FromProcess();
};

// Connects to a window system: an X display by name, a Wayland compositor by socket path.
struct DisplayProbes {
    std::function<bool(const std::string& display)> X11;
    std::function<bool(const std::string& socketPath)> Wayland;
};

// The platform plugins the GUI library tries, in order, without their options.
std::vector<std::string> PlatformCandidates(const DisplayEnvironment& environment);

// False only when every candidate needs a display that cannot be reached; platforms that need
// none (offscreen, vnc ...) and names this check does not know count as reachable.
bool CanOpenDisplay(const DisplayEnvironment& environment, const DisplayProbes& probes);

// Keeps the X connection a probe opened. An X server that resets when its last client leaves
// (Xvfb does, for 20 ms) would otherwise reset between the check and the application's own
// connection; hold it until the application object exists.
class DisplayHold {
public:
    DisplayHold() = default;
    ~DisplayHold();
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;

    void Keep(void* connection);

private:
    void* connection_ = nullptr;
};

// The probes over the real X and Wayland sockets; an X connection that succeeded goes to hold.
DisplayProbes SystemDisplayProbes(DisplayHold& hold);

}  // namespace quill::viewer
