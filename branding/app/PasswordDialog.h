#pragma once
// The password dialog that guards the branding window when the tool's settings hold a password.

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quill::branding {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* TeLabel1;
    QLineEdit* TeEdit1;       // masked: a dot for each typed character
    QPushButton* tefxButton1; // "Ok"
    QPushButton* tefxButton2; // "Cancel"

    // The dialog's result: 1 after Ok, 2 after Cancel; closing it otherwise leaves it as it was.
    int Tag = 0;

    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
};

// The dialog while it exists.
extern TForm2* PasswordDialog;

// Shows the dialog modally until it closes. Tests install a runner that answers it instead;
// an empty runner restores the modal one.
using PasswordDialogRunner = std::function<void(TForm2& dialog)>;
void SetPasswordDialogRunner(PasswordDialogRunner runner);
void RunPasswordDialog(TForm2& dialog);

}  // namespace quill::branding
