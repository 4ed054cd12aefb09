/*
 * Decides from environment variables, before the GUI library starts, whether any platform plugin
 * it would try can reach its window system. PlatformCandidates turns QT_QPA_PLATFORM, or the
 * Wayland hints, into an ordered plugin list. CanOpenDisplay walks that list, probing X by display
 * name and Wayland by socket path through the injected DisplayProbes. A successful real X probe
 * hands its open connection to DisplayHold, which closes it only when replaced or destroyed.
 */
#include "viewer/ui/DisplayCheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace quill::viewer {

namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool NonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

// The compositor's socket as the Wayland client library finds it.
std::optional<std::string> WaylandSocketPath(const DisplayEnvironment& environment) {
    // An unset WAYLAND_DISPLAY falls back to "wayland-0". An absolute name is the path itself; any
    // other name is resolved inside XDG_RUNTIME_DIR, and without that directory there is nothing
    // to probe.
    const std::string name = environment.WaylandDisplay.value_or("wayland-0");
    if (!name.empty() && name.front() == '/') return name;
    if (!NonEmpty(environment.RuntimeDir)) return std::nullopt;
    return *environment.RuntimeDir + "/" + name;
}

// xcb_connect returns a connection object even when it fails, so the failed one is disconnected
// here; a working one is kept open in hold instead of being closed.
bool ConnectX11(const std::string& display, DisplayHold& hold) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    hold.Keep(connection);
    return true;
}

bool ConnectUnixSocket(const std::string& path) {
    sockaddr_un address{};
    // The path plus its terminating null must fit sun_path, so a path as long as the buffer is
    // rejected rather than cut short; the copy below includes the null.
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Only reachability matters, so the socket is closed whether or not the connect succeeded.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

DisplayEnvironment DisplayEnvironment::FromProcess() {
    return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"),         Variable("WAYLAND_DISPLAY"),
            Variable("WAYLAND_SOCKET"),  Variable("XDG_RUNTIME_DIR"), Variable("XDG_SESSION_TYPE")};
}

std::vector<std::string> PlatformCandidates(const DisplayEnvironment& environment) {
    std::vector<std::string> candidates;
    if (NonEmpty(environment.Platform)) {
        std::string_view list = *environment.Platform;
        while (!list.empty()) {
            // Example: "wayland:scale=2;;xcb" yields "wayland" and then "xcb". Items are split on
            // ';', empty items are skipped, and each item keeps only the text before its first
            // ':'.
            const std::size_t end = std::min(list.find(';'), list.size());
            const std::string_view item = list.substr(0, end);
            if (!item.empty()) candidates.emplace_back(item.substr(0, item.find(':')));
            list.remove_prefix(std::min(end + 1, list.size()));
        }
        // A set, nonempty QT_QPA_PLATFORM replaces the defaults entirely, even when it yields no
        // item at all, as ";" does.
        return candidates;
    }
    // Without a choice the library prefers Wayland in a Wayland session, then falls back to X.
    if (environment.WaylandDisplay || environment.SessionType == "wayland") candidates.emplace_back("wayland");
    candidates.emplace_back("xcb");
    return candidates;
}

bool CanOpenDisplay(const DisplayEnvironment& environment, const DisplayProbes& probes) {
    for (const std::string& platform : PlatformCandidates(environment)) {
        if (platform == "xcb") {
            if (NonEmpty(environment.Display) && probes.X11(*environment.Display)) return true;
        } else if (platform.rfind("wayland", 0) == 0) {
            if (NonEmpty(environment.WaylandSocket)) return true;
            const std::optional<std::string> socket = WaylandSocketPath(environment);
            if (socket && probes.Wayland(*socket)) return true;
        } else {
            // An unknown or display-less plugin ends the check as reachable, without looking at
            // the candidates after it.
            return true;
        }
    }
    return false;
}

DisplayHold::~DisplayHold() { Keep(nullptr); }

// Disconnects the connection held before, so passing nullptr, as the destructor does, just
// releases it.
void DisplayHold::Keep(void* connection) {
    if (connection_ != nullptr) xcb_disconnect(static_cast<xcb_connection_t*>(connection_));
    connection_ = connection;
}

DisplayProbes SystemDisplayProbes(DisplayHold& hold) {
    // The X probe captures hold by reference, so hold must outlive the returned probes.
    return {[&hold](const std::string& display) { return ConnectX11(display, hold); }, ConnectUnixSocket};
}

}  // namespace quill::viewer
