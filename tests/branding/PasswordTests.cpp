/*
 * Tests the password dialog TForm2 and the question TForm1 asks when it becomes active. Script
 * installs a runner through SetPasswordDialogRunner that answers each showing from a list and
 * counts the showings in shown. The cases show that an empty stored password never asks, that a
 * wrong or differently cased answer asks again, that Cancel hides the window, and that closing the
 * dialog any other way counts as Ok. When the stored value is a verifier, typing the verifier
 * itself is rejected and only the plain password is accepted.
 */
#include "AppTestSupport.h"

#include "branding/app/PasswordDialog.h"
#include "branding/core/ArchiveFinder.h"
#include "package/PasswordVerifier.h"
#include "platform/AnsiCodec.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quill::branding::test {
namespace {

TEST(TForm2, ControlsAndTheTagOfEachButton) {
    TForm2 dialog;
    EXPECT_EQ(ToAnsi(dialog.windowTitle()), "Enter password");
    EXPECT_EQ(dialog.minimumSize(), QSize(275, 129));
    EXPECT_EQ(dialog.maximumSize(), QSize(275, 129));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(ToAnsi(dialog.TeLabel1->text()), "Password");
    EXPECT_EQ(dialog.TeEdit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ToAnsi(dialog.tefxButton1->text()), "Ok");
    EXPECT_EQ(ToAnsi(dialog.tefxButton2->text()), "Cancel");
    // Tag starts at 0. Ok sets it to 1 and Cancel to 2, and both hide the dialog.
    EXPECT_EQ(dialog.Tag, 0);

    dialog.show();
    dialog.tefxButton1->click();
    EXPECT_EQ(dialog.Tag, 1);
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    dialog.tefxButton2->click();
    EXPECT_EQ(dialog.Tag, 2);
    EXPECT_FALSE(dialog.isVisible());
}

enum class Answer { Ok, Cancel, CloseOtherwise };
struct Attempt {
    std::string typed;
    Answer answer;
};

class PasswordTest : public WindowTest {
protected:
    // Answers the dialog's showings in turn; returns how often it was shown.
    void Script(std::vector<Attempt> attempts) {
        script = std::move(attempts);
        SetPasswordDialogRunner([this](TForm2& dialog) {
            // A failed ASSERT here only leaves the runner, so the test also compares shown with
            // the expected count afterwards.
            ASSERT_LT(shown, script.size()) << "the dialog was shown too often";
            const Attempt& a = script[shown++];
            dialog.show();
            dialog.TeEdit1->setText(FromAnsi(a.typed));
            switch (a.answer) {
            case Answer::Ok: dialog.tefxButton1->click(); break;
            case Answer::Cancel: dialog.tefxButton2->click(); break;
            case Answer::CloseOtherwise: dialog.close(); break;
            }
        });
    }

    std::vector<Attempt> script;
    std::size_t shown = 0;
};

TEST_F(PasswordTest, AskedUntilRightOrCancelled) {
    const std::string verifier = MakePasswordVerifier("secret", 1000);
    const struct {
        const char* what;
        std::string stored;
        std::vector<Attempt> attempts;
        bool windowStays;
    } cases[] = {
        {"no password", "", {}, true},
        {"right at once", "secret", {{"secret", Answer::Ok}}, true},
        {"wrong, other case, then right", "secret",
         {{"wrong", Answer::Ok}, {"Secret", Answer::Ok}, {"secret", Answer::Ok}}, true},
        {"cancel", "secret", {{"secret", Answer::Cancel}}, false},
        {"wrong, then cancel", "secret", {{"", Answer::Ok}, {"x", Answer::Cancel}}, false},
        {"closed otherwise counts as Ok", "secret", {{"no", Answer::CloseOtherwise}, {"secret", Answer::CloseOtherwise}},
         true},
        {"verifier", verifier, {{verifier, Answer::Ok}, {"secret", Answer::Ok}}, true},
    };
    for (const auto& c : cases) {
        ToolOptions options;
        options.Password = c.stored;
        Script(c.attempts);
        // Script does not reset the counter, so each case resets it here.
        shown = 0;
        TForm1& w = OpenWindow(options);
        w.FormActivate();
        EXPECT_EQ(shown, c.attempts.size()) << c.what;
        EXPECT_EQ(w.isVisible(), c.windowStays) << c.what;
        // Wrong passwords are only asked again; no message is shown for them.
        EXPECT_TRUE(messages.Lines().empty()) << c.what;
        // Drops the window and its mappings so each case starts from a fresh window.
        window.reset();
        MappingCollection.Clear();
    }
}

TEST_F(PasswordTest, AskedOncePerRunWhenTheWindowFirstBecomesActive) {
    ToolOptions options;
    options.Password = "secret";
    Script({{"secret", Answer::Ok}});
    TForm1& w = OpenWindow(options);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The first activation asks once, on the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The window asks on the event loop after it became active: by the time the loop has
    // delivered what it held then, a second question would have been asked.
    ASSERT_TRUE(DeliverPendingEvents());
    // Becoming active again later does not ask a second time.
    EXPECT_EQ(shown, 1u);
}

}  // namespace
}  // namespace quill::branding::test
