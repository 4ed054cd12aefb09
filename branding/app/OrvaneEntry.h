#pragma once
// The program entry of the rebranding tool, callable in-process by the tests.

#include <string>

namespace quill::branding {

// Message boxes of the archive finder through the message-box seam; its request to terminate
// ends the branding window, or the program before the window exists.
void InstallFinderHooks();

// Finds the archive appended to executablePath (the tool's own file); without one shows
// "No Resources found" and returns 1. Otherwise creates the branding window and runs the
// message loop until it closes. A QApplication must exist.
int OrvaneMain(const std::string& executablePath);

}  // namespace quill::branding
