/*
 * Stands in for message boxes and file dialogs: each call is recorded and answered from the front
 * of a queue that the test fills beforehand.
 */
#include "ScriptedSeams.h"

#include "platform/AnsiCodec.h"

namespace quill::test {

MessageAnswer ScriptedMessageBoxes::Show(QWidget*, const QString& text, const QString& title, MessageIcon icon,
                                         MessageButtons buttons) {
    shown << text;
    boxes.push_back({text, title, icon, buttons});
    // Only a Yes/No question takes a scripted answer; every other box returns Ok and leaves the
    // queue as it is.
    if (buttons != MessageButtons::YesNo) return MessageAnswer::Ok;
    if (answers.empty()) return MessageAnswer::Yes;
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<std::string> ScriptedMessageBoxes::Lines() const {
    std::vector<std::string> lines;
    for (const Shown& box : boxes) lines.push_back(ToAnsi(box.title) + ": " + ToAnsi(box.text));
    return lines;
}

QStringList ScriptedMessageBoxes::Errors() const {
    QStringList errors;
    for (const Shown& box : boxes)
        if (box.title == QStringLiteral("Error")) errors << box.text;
    return errors;
}

std::optional<QString> ScriptedFileDialogs::Run(QWidget*, const FileDialogRequest& request) {
    requests.push_back(request);
    if (answers.empty()) return std::nullopt;
    const QString answer = answers.front();
    answers.pop_front();
    // A null QString queued by the test means cancel, while an empty non-null one comes back as an
    // empty path.
    if (answer.isNull()) return std::nullopt;
    return answer;
}

}  // namespace quill::test
