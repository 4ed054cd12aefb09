// The login prompt of an ebook with users.
#include "BrowserSupport.h"

#include "viewer/ui/LoginDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace quill::viewer::test {
namespace {

// Gives its answers in turn; nothing (cancel) once they are used up.
class ScriptedLogins final : public LoginDialogSeam {
public:
    // Registration lasts for the object's lifetime, so prompts raised while it lives come here
    // instead of a real dialog.
    explicit ScriptedLogins(std::vector<std::optional<EnteredLogin>> answers) : answers_(std::move(answers)) {
        SetLoginDialogs(this);
    }
    ~ScriptedLogins() override { SetLoginDialogs(nullptr); }

    std::optional<EnteredLogin> Run(QWidget*, const QString& realm, const QUrl& url) override {
        Realms.push_back(realm);
        Urls.push_back(url.toString());
        // Realms already counts this call, so with two answers, calls 1 and 2 get answers_[0] and
        // answers_[1] and call 3 gets nullopt. With no answers the first call cancels.
        return Realms.size() <= answers_.size() ? answers_[Realms.size() - 1] : std::nullopt;
    }

    std::vector<QString> Realms;
    std::vector<QString> Urls;

private:
    std::vector<std::optional<EnteredLogin>> answers_;
};

// Users are "name=password" entries, and the tests' correct answer anna/secret matches the first.
BookSettings WithUsers() {
    BookSettings settings;
    settings.Users = {"anna=secret", "ben=other"};
    return settings;
}

const std::vector<std::pair<std::string, std::string>> Pages = {
    {"index.htm", "<html><body>protected content</body></html>"}};

TEST(ViewerLogin, AWrongAnswerAsksAgainAndTheRightOneOpensThePage) {
    ViewedBook book(WithUsers(), Pages);
    ScriptedLogins logins({EnteredLogin{"anna", "wrong"}, EnteredLogin{"anna", "secret"}});
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    EXPECT_EQ(PageText(window), "protected content");
    // The wrong password brings a second prompt, and both prompts name the realm "Protected".
    EXPECT_EQ(logins.Realms, (std::vector<QString>{"Protected", "Protected"}));
    EXPECT_EQ(logins.Urls[0].toStdString(), book.Url("index.htm"));
    EXPECT_TRUE(book.Manager().Authorized);
}

TEST(ViewerLogin, CancelShowsTheUnauthorizedAnswerAndTheGeneratedPagesStillOpen) {
    ViewedBook book(WithUsers(), Pages);
    ScriptedLogins logins({});
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    EXPECT_EQ(PageText(window), "401 Unauthorized");
    // An empty answer list cancels the first prompt, and no second one follows.
    EXPECT_EQ(logins.Realms.size(), 1u);
    EXPECT_FALSE(book.Manager().Authorized);
    // The generated navigation page still loads although login was refused.
    ASSERT_TRUE(LoadsAfter(window, [&] { window->Showstartpage1->trigger(); }, "navigation_bar/navigate.h"));
    EXPECT_TRUE(PageText(window).startsWith("Go to start page"));
}

TEST(ViewerLogin, TheDialogHidesThePasswordAndLabelsItsFields) {
    LoginDialog dialog(nullptr, "Protected");
    EXPECT_EQ(dialog.PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.UserEdit->echoMode(), QLineEdit::Normal);
    QStringList labelled;
    // Only labels with a buddy count. Sorting makes the check independent of child order.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy()) labelled << label->text() + "=" + label->buddy()->metaObject()->className();
    labelled.sort();
    EXPECT_EQ(labelled, (QStringList{"Password=QLineEdit", "User name=QLineEdit"}));
}

}  // namespace
}  // namespace quill::viewer::test
