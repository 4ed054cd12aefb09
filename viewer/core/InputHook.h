#pragma once
// The manager's input hooks, installed by the window layer: the core only owns and removes them.

#include <functional>
#include <memory>

namespace quill::viewer {

// An installed input filter; destroying it removes it.
class InputHook {
public:
    virtual ~InputHook() = default;
};

// Installs the filter for the calling thread: keyboard always, right clicks on the browser's
// page too when filterMouse is true. May return null when nothing could be installed.
using InputHookFactory = std::function<std::unique_ptr<InputHook>(bool filterMouse)>;

}  // namespace quill::viewer
