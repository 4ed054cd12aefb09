#pragma once
// Seams and a fixture for the rebranding tool's window tests: message boxes and file dialogs
// answered without modal loops, a tool file whose settings the window reads.

#include "BrandingFixtures.h"
#include "branding/app/BrandingWindow.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "support/ScriptedSeams.h"

#include <QString>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace quill::branding::test {

using namespace quill::test;  // the shared helpers of tests/support

// Records every message box as "title: text" and answers OK.
// The message title of the window's own messages (the application's name).
std::string AppTitle();

class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    ~WindowTest() override;

    // Writes a tool file, finds its archive as the program entry does, and opens the window.
    TForm1& OpenWindow(const ToolOptions& options = {});
    // Opens path through "Open eBook".
    void Open(const std::string& path);
    // Saves through "Save as branded" into path.
    void Save(const std::string& path);
    // Clicks the list's row as a user does.
    void ClickRow(int row);
    std::vector<std::string> Items() const;

    TempDir dir;
    ScriptedMessageBoxes messages;
    ScriptedFileDialogs dialogs;
    std::unique_ptr<TForm1> window;
};

}  // namespace quill::branding::test
