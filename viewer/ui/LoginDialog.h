#pragma once
// The login prompt of a page that asks for HTTP Basic credentials, behind a seam so that tests
// answer it without a modal loop.

#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QUrl;

namespace quill::viewer {

struct EnteredLogin {
    QString User;
    QString Password;
};

class LoginDialogSeam {
public:
    virtual ~LoginDialogSeam() = default;
    // The name and password typed for realm, or nothing when the prompt was cancelled.
    virtual std::optional<EnteredLogin> Run(QWidget* parent, const QString& realm, const QUrl& url) = 0;
};

// The installed seam; a modal LoginDialog unless a test installed its own.
LoginDialogSeam& LoginDialogs();
// Installs a seam (not owned); nullptr restores the default.
void SetLoginDialogs(LoginDialogSeam* seam);

// A small dialog: the realm, "User name", "Password" (hidden), OK and Cancel.
class LoginDialog : public QDialog {
public:
    LoginDialog(QWidget* parent, const QString& realm);

    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
};

}  // namespace quill::viewer
