#pragma once
// Seams and a fixture for the rebranding tool's window tests: message boxes and file dialogs
// answered without modal loops, a tool file whose settings the window reads.

#include "BrandingFixtures.h"
#include "branding/app/BrandingWindow.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"

#include <QString>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace quill::test {

// Records every message box as "title: text" and answers OK.
class RecordingMessageBoxes final : public MessageBoxSeam {
public:
    MessageAnswer Show(QWidget*, const QString& text, const QString& title, MessageIcon, MessageButtons) override;
    std::vector<std::string> shown;
};

// Answers the dialogs from a queue (a null text or nothing left: cancelled) and records each
// request.
class ScriptedFileDialogs final : public FileDialogSeam {
public:
    std::optional<QString> Run(QWidget*, const FileDialogRequest& request) override;
    std::deque<QString> answers;
    std::vector<FileDialogRequest> requests;
};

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
    RecordingMessageBoxes messages;
    ScriptedFileDialogs dialogs;
    std::unique_ptr<TForm1> window;
};

}  // namespace quill::test
