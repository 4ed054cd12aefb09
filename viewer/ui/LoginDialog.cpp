/*
 * Provides the HTTP login prompt through a replaceable seam. LoginDialogs returns a seam installed
 * by a test or, by default, one that runs a modal LoginDialog and reads its two line edits once it
 * is accepted. SetLoginDialogs swaps the installed pointer without taking ownership.
 */
#include "viewer/ui/LoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace quill::viewer {

namespace {

class ModalLoginDialogs final : public LoginDialogSeam {
public:
    std::optional<EnteredLogin> Run(QWidget* parent, const QString& realm, const QUrl&) override {
        LoginDialog dialog(parent, realm);
        // Any result other than Accepted, such as closing the window, counts as a cancelled
        // prompt.
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return EnteredLogin{dialog.UserEdit->text(), dialog.PasswordEdit->text()};
    }
};

ModalLoginDialogs defaultSeam;
// The installed seam is not owned, so it must stay alive until it is replaced or reset with
// nullptr.
LoginDialogSeam* installed = nullptr;

}  // namespace

LoginDialogSeam& LoginDialogs() { return installed ? *installed : defaultSeam; }

void SetLoginDialogs(LoginDialogSeam* seam) { installed = seam; }

LoginDialog::LoginDialog(QWidget* parent, const QString& realm) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Login"));
    // Every widget is parented to the dialog and deleted with it; the form layout has no parent
    // until addLayout adopts it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter your user name and password for \"%1\".").arg(realm), this));

    auto* form = new QFormLayout;
    UserEdit = new QLineEdit(this);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("User name"), UserEdit);
    form->addRow(QStringLiteral("Password"), PasswordEdit);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace quill::viewer
