/*
 * A small modal password prompt. Ok and Cancel record their choice in Tag and close the dialog.
 * Each time it is shown, the dialog centres itself and fades in. RunPasswordDialog either runs it
 * modally or hands it to a runner that tests install.
 */
#include "branding/app/PasswordDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quill::branding {

TForm2* PasswordDialog = nullptr;

namespace {

PasswordDialogRunner runner;

}  // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Enter password"));
    setFixedSize(275, 129);

    TeLabel1 = new QLabel(QStringLiteral("Password"), this);
    TeEdit1 = new QLineEdit(this);
    TeEdit1->setEchoMode(QLineEdit::Password);
    TeLabel1->setBuddy(TeEdit1);
    // Gives the masked edit the label's text as its accessible name, since its content cannot be
    // read aloud.
    TeEdit1->setAccessibleName(TeLabel1->text());
    tefxButton1 = new QPushButton(QStringLiteral("Ok"), this);
    tefxButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    // As the default button, Ok is pressed by Enter in the edit.
    tefxButton1->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(tefxButton1);
    buttons->addWidget(tefxButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TeLabel1);
    layout->addWidget(TeEdit1);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(tefxButton1, &QPushButton::clicked, this, &TForm2::SpeedButton1Click);
    connect(tefxButton2, &QPushButton::clicked, this, &TForm2::SpeedButton2Click);
}

void TForm2::SpeedButton1Click() {
    Tag = 1;
    close();
}

void TForm2::SpeedButton2Click() {
    Tag = 2;
    close();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred only after the base class has shown the dialog, on the primary screen's available
    // area; without a primary screen the position stays as it was.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(300);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The animation is parented to the dialog and deletes itself once the 300 ms fade ends.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SetPasswordDialogRunner(PasswordDialogRunner newRunner) { runner = std::move(newRunner); }

void RunPasswordDialog(TForm2& dialog) {
    if (runner)
        runner(dialog);
    else
        dialog.exec();
}

}  // namespace quill::branding
