/*
 * Tests how the viewer chooses Qt platform candidates from the environment, and whether any of
 * them can reach a display. PlatformCandidates reads the platform variable, or else the session
 * hints. CanOpenDisplay then tries the candidates in order through the injected probes. Here the
 * probes log every call, so each case checks both the answer and which probes ran, in what order.
 */
#include "viewer/ui/DisplayCheck.h"

#include <gtest/gtest.h>

namespace quill::viewer {
namespace {

TEST(DisplayCheck, CandidatesFollowThePlatformVariableOrTheSession) {
    const struct {
        const char* what;
        DisplayEnvironment environment;
        std::vector<std::string> candidates;
    } cases[] = {
        {"nothing set", {}, {"xcb"}},
        {"empty platform", {.Platform = ""}, {"xcb"}},
        {"Wayland display", {.WaylandDisplay = "wayland-1"}, {"wayland", "xcb"}},
        {"Wayland session", {.SessionType = "wayland"}, {"wayland", "xcb"}},
        {"a list with options",
         {.Platform = "wayland-egl:x=1;;offscreen", .Display = ":0"},
         {"wayland-egl", "offscreen"}},
    };
    // With no platform set the list is xcb alone, and a Wayland display or session puts wayland
    // before it. An explicit list is split at ";", with empty entries dropped and ":" options cut
    // off, and no xcb is added.
    for (const auto& c : cases) EXPECT_EQ(PlatformCandidates(c.environment), c.candidates) << c.what;
}

TEST(DisplayCheck, RefusesOnlyWhenNoCandidateCanBeReached) {
    std::vector<std::string> tried;
    // The X probe answers only for ":0" and the Wayland probe only for the socket in /run/user/1;
    // every call is appended to tried.
    const DisplayProbes probes{[&](const std::string& display) {
                                    tried.push_back("x11 " + display);
                                    return display == ":0";
                                },
                                [&](const std::string& socket) {
                                    tried.push_back("wayland " + socket);
                                    return socket == "/run/user/1/wayland-0";
                                }};
    const struct {
        const char* what;
        DisplayEnvironment environment;
        bool reachable;
        std::vector<std::string> tried;
    } cases[] = {
        {"no display at all", {}, false, {}},
        {"an X display that answers", {.Display = ":0"}, true, {"x11 :0"}},
        {"an X display that does not", {.Display = ":9"}, false, {"x11 :9"}},
        {"Wayland by its default name", {.Platform = "wayland", .RuntimeDir = "/run/user/1"}, true,
         {"wayland /run/user/1/wayland-0"}},
        {"Wayland without a runtime folder", {.Platform = "wayland", .WaylandDisplay = "wayland-0"}, false, {}},
        {"Wayland socket by path, falling back to X",
         {.Platform = "wayland;xcb", .Display = ":0", .WaylandDisplay = "/tmp/none"}, true,
         {"wayland /tmp/none", "x11 :0"}},
        {"a handed-over Wayland socket", {.Platform = "wayland", .WaylandSocket = "5"}, true, {}},
        {"a platform without a display", {.Platform = "offscreen"}, true, {}},
    };
    for (const auto& c : cases) {
        // Cleared per case, so each case compares only the probes it caused itself.
        tried.clear();
        // A relative Wayland name needs the runtime folder to form a socket path, while an
        // absolute path is probed as given before falling back to X. A handed-over socket and a
        // platform with no display succeed without any probe.
        EXPECT_EQ(CanOpenDisplay(c.environment, probes), c.reachable) << c.what;
        EXPECT_EQ(tried, c.tried) << c.what;
    }
}

}  // namespace
}  // namespace quill::viewer
