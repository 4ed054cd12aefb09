#pragma once
// Message boxes and file dialogs that answer from a script, so that no modal loop blocks a
// test. Each installs itself while it lives.

#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"

#include <QStringList>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace quill::test {

// Records every box; a question gets the next scripted answer (Yes when none is left),
// anything else OK.
class ScriptedMessageBoxes final : public MessageBoxSeam {
public:
    struct Shown {
        QString text;
        QString title;
        MessageIcon icon;
        MessageButtons buttons;
    };

    ScriptedMessageBoxes() { SetMessageBoxes(this); }
    ~ScriptedMessageBoxes() override { SetMessageBoxes(nullptr); }
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    MessageAnswer Show(QWidget* parent, const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override;

    // "title: text" of every box, in order.
    std::vector<std::string> Lines() const;
    // The texts of the boxes titled "Error".
    QStringList Errors() const;
    // Forgets the boxes shown so far.
    void Clear() {
        shown.clear();
        boxes.clear();
    }

    QStringList shown;  // the texts, in order
    std::vector<Shown> boxes;
    std::deque<MessageAnswer> answers;
};

// Answers each dialog with the next path; a null text or none left is a cancel. Records the
// requests.
class ScriptedFileDialogs final : public FileDialogSeam {
public:
    ScriptedFileDialogs() { SetFileDialogs(this); }
    ~ScriptedFileDialogs() override { SetFileDialogs(nullptr); }
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    std::optional<QString> Run(QWidget* parent, const FileDialogRequest& request) override;

    std::deque<QString> answers;
    std::vector<FileDialogRequest> requests;
};

}  // namespace quill::test
