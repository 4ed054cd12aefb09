// Runs a built rebranding tool's window in this process and works it as a reseller does:
// answers the password, opens an ebook, sets the replacements and saves the branded copy.
//   e2e_tool_driver <tool> <password> <ebook> <branded> <find> <replacement> [<find> <replacement> ...]
// Exit code: the tool's own, or 10 when a message box was shown or the password was refused.
// Every message shown goes to stderr.

#include "branding/app/BrandingWindow.h"
#include "branding/app/OrvaneEntry.h"
#include "branding/app/PasswordDialog.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

namespace {

using namespace quill;
using namespace quill::branding;

bool failed = false;

class ReportedMessages final : public MessageBoxSeam {
public:
    MessageAnswer Show(QWidget*, const QString& text, const QString& title, MessageIcon, MessageButtons) override {
        std::fprintf(stderr, "message: %s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
        failed = true;
        return MessageAnswer::Ok;
    }
};

class AnsweredDialogs final : public FileDialogSeam {
public:
    std::optional<QString> Run(QWidget*, const FileDialogRequest& request) override {
        if (answers.empty()) {
            std::fprintf(stderr, "unexpected dialog: %s\n", qUtf8Printable(request.title));
            failed = true;
            return std::nullopt;
        }
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<QString> answers;
};

using Replacements = std::vector<std::pair<QString, QString>>;

void Brand(const Replacements& replacements) {
    TForm1* window = BrandingWindow;
    if (window == nullptr) {
        std::fprintf(stderr, "no branding window\n");
        failed = true;
        QCoreApplication::exit(1);
        return;
    }
    window->OpeneBook2->trigger();
    for (const auto& [find, replacement] : replacements) {
        window->TeLabeledEdit1->setText(find);
        window->TeLabeledEdit2->setText(replacement);
        window->tefxButton1->click();  // "Add/Update"
    }
    window->Saveasbranded1->trigger();
    window->Close2->trigger();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 7 || (argc - 5) % 2 != 0) {
        std::fprintf(stderr, "usage: %s tool password ebook branded find replacement [find replacement ...]\n", argv[0]);
        return 2;
    }
    const QString password = QString::fromUtf8(argv[2]);
    Replacements replacements;
    for (int i = 5; i + 1 < argc; i += 2) replacements.emplace_back(QString::fromUtf8(argv[i]), QString::fromUtf8(argv[i + 1]));

    ReportedMessages messages;
    SetMessageBoxes(&messages);
    AnsweredDialogs dialogs;
    dialogs.answers = {QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4])};
    SetFileDialogs(&dialogs);

    // The window asks for the password once it is active; the work starts after the answer.
    int asked = 0;
    SetPasswordDialogRunner([&](TForm2& dialog) {
        if (++asked > 1) {
            std::fprintf(stderr, "the password was refused\n");
            failed = true;
            dialog.tefxButton2->click();  // "Cancel" closes the tool
            return;
        }
        dialog.show();
        dialog.TeEdit1->setText(password);
        dialog.tefxButton1->click();
        QTimer::singleShot(0, [&] { Brand(replacements); });
    });
    if (password.isEmpty()) QTimer::singleShot(0, [&] { Brand(replacements); });

    const int code = OrvaneMain(argv[1]);
    SetPasswordDialogRunner({});
    SetFileDialogs(nullptr);
    SetMessageBoxes(nullptr);
    return failed ? 10 : code;
}
