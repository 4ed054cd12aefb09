/*
 * Moves the Options tab's about text, ebook icon and window-size switch between the form's widgets
 * and the values the rest of the builder reads and writes. Text is converted to 8-bit, and icon
 * bytes are checked before they are shown.
 */
#include "builder/app/BuilderForm.h"

#include "builder/app/WindowState.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <stdexcept>

namespace quill::builder {

std::string TBuilderForm::AboutText() const {
    // The raw text keeps every character (the plain text would turn no-break spaces into
    // blanks); blocks are separated by U+2029, and Shift+Enter puts U+2028 inside a block.
    return AboutTextFromMemo(ToAnsi(Options.TeMemo1->document()->toRawText()));
}

void TBuilderForm::SetAboutText(std::string_view text) {
    Options.TeMemo1->setPlainText(FromAnsi(MemoTextFromAbout(text)));
}

std::string TBuilderForm::EbookIcon() const {
    const QByteArray& bytes = Options.Image2->Picture();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TBuilderForm::SetEbookIcon(std::string_view icoBytes) {
    // Invalid bytes throw before the picture is touched, so the current icon stays.
    if (!IsValidIconFile(icoBytes)) throw std::runtime_error("Icon image is not valid");
    Options.Image2->SetPicture(QByteArray(icoBytes.data(), static_cast<qsizetype>(icoBytes.size())), "ICO");
}

void TBuilderForm::TeButton3lick() {
    Guarded(this, [&] {
        if (const auto bytes = ReadChosenFile(QStringLiteral("Open icon"), QStringLiteral("Icon files|*.ico")))
            SetEbookIcon(*bytes);
    });
}

void TBuilderForm::TeCheckBox1Click() {
    Guarded(this, [&] {
        // A ticked box turns the width and height edits off; an unticked one turns them on.
        const bool sizeUsed = !Options.TeCheckBox1->isChecked();
        Options.xwsize->setEnabled(sizeUsed);
        Options.ywsize->setEnabled(sizeUsed);
    });
}

}  // namespace quill::builder
