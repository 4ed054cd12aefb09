#pragma once
// What the end-to-end tests share: the running ebook's process and page server, the X display,
// and reading back the built files.

#include "package/ResInvoker.h"

#include <QRgb>

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quill::e2e {

// This process's child started from program, or 0.
pid_t ChildRunning(const std::string& program);
// The TCP ports on which a process listens.
std::vector<int> ListeningPorts(pid_t pid);
// The port from 5055 up on which pid's page server answers, or 0.
int PageServerPort(pid_t pid);

// How many pixels of the X display show colour, give or take a little; -1 when the display
// cannot be grabbed. The grab is saved as shotPath.
int PixelsOnScreen(QRgb colour, const std::string& shotPath);

// An X display of the test's own, so that keys typed on it reach the window meant: started
// with the object, named in DISPLAY for this process and the programs it starts, and ended
// (DISPLAY restored) with the object.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& Name() const { return name_; }

private:
    pid_t server_ = 0;
    std::string name_;
    std::optional<std::string> previous_;
};

// Answers the ebook's login prompt on the display as a reader does, with the keyboard.
// Returns what went wrong, or an empty text.
std::string LogIn(const std::string& user, const std::string& password);

// The names of an archive's entries, in directory order.
std::vector<std::string> EntryNames(const TRes_invoker& archive);

}  // namespace quill::e2e
