#pragma once
// Message boxes go through this seam so that tests can answer them without a modal loop.

#include <QString>
#include <memory>

class QWidget;

namespace quill {

enum class MessageIcon { None, Information, Warning, Error };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No, Cancel };

class MessageBoxSeam {
public:
    virtual ~MessageBoxSeam() = default;
    virtual MessageAnswer Show(QWidget* parent, const QString& text, const QString& title, MessageIcon icon,
                               MessageButtons buttons) = 0;
};

// The installed seam; a modal QMessageBox unless a test installed its own.
MessageBoxSeam& MessageBoxes();
// Installs a seam (not owned); nullptr restores the default.
void SetMessageBoxes(MessageBoxSeam* seam);

// A plain message with an OK button; the title is the application's name.
void ShowMessage(QWidget* parent, const QString& text);
// The error report of the platform: title "Error", error icon, OK button.
void ShowError(QWidget* parent, const QString& text);

}  // namespace quill
