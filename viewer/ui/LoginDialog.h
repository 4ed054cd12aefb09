#pragma once
// The login prompt of a page that asks for HTTP Basic credentials, behind a seam so that tests
// answer it without a modal loop.

#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QUrl;

namespace quill::viewer {

struct TLoginAnswer {
    QString User;
    QString Password;
};

class LoginDialogSeam {
public:
    virtual ~LoginDialogSeam() = default;
    // The name and password typed for realm, or nothing when the prompt was cancelled.
    virtual std::optional<TLoginAnswer> Run(QWidget* parent, const QString& realm, const QUrl& url) = 0;
};

// The installed seam; a modal TLoginDialog unless a test installed its own.
LoginDialogSeam& LoginDialogs();
// Installs a seam (not owned); nullptr restores the default.
void SetLoginDialogs(LoginDialogSeam* seam);

// A small dialog: the realm, "User name", "Password" (hidden), OK and Cancel.
class TLoginDialog : public QDialog {
public:
    TLoginDialog(QWidget* parent, const QString& realm);

    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
};

}  // namespace quill::viewer
