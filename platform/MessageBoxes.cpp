/*
 * Provides the default modal message box behind the message box seam, plus the switch to install
 * another implementation. Two shorthands sit on top: a plain message titled with the application
 * name, and an error box.
 */
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace quill {

namespace {

class ModalMessageBoxes final : public MessageBoxSeam {
public:
    MessageAnswer Show(QWidget* parent, const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(text);
        switch (icon) {
        case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
        }
        if (buttons == MessageButtons::YesNo)
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        else
            box.setStandardButtons(QMessageBox::Ok);
        // Any result from exec other than the three known buttons is reported as Cancel.
        switch (box.exec()) {
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
        case QMessageBox::Ok: return MessageAnswer::Ok;
        default: return MessageAnswer::Cancel;
        }
    }
};

ModalMessageBoxes defaultSeam;
// Not owned: an installed seam must outlive its use, and passing nullptr restores the modal boxes.
MessageBoxSeam* installed = nullptr;

}  // namespace

MessageBoxSeam& MessageBoxes() { return installed ? *installed : defaultSeam; }

void SetMessageBoxes(MessageBoxSeam* seam) { installed = seam; }

void ShowMessage(QWidget* parent, const QString& text) {
    MessageBoxes().Show(parent, text, QApplication::applicationName(), MessageIcon::None, MessageButtons::Ok);
}

// The error box's title is the fixed text "Error". The answer is ignored, since the box offers
// only Ok.
void ShowError(QWidget* parent, const QString& text) {
    MessageBoxes().Show(parent, text, QStringLiteral("Error"), MessageIcon::Error, MessageButtons::Ok);
}

}  // namespace quill
