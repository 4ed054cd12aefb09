/*
 * Implements the window-test fixture. A gtest environment builds one QApplication for the whole
 * process. Each window opens over a tool file written and located first. Menu actions run with the
 * scripted dialog answer queued before the trigger. The destructor resets the window and each
 * global the tests touch, so one test's state does not reach the next.
 */
#include "AppTestSupport.h"

#include "branding/app/OrvaneEntry.h"
#include "branding/app/PasswordDialog.h"
#include "branding/core/ArchiveFinder.h"
#include "platform/AnsiCodec.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QTest>

namespace quill::branding::test {

namespace {

// One QApplication for the whole test program.
class QtEnvironment final : public ::testing::Environment {
public:
    // QApplication keeps references to argc and argv, so both are members that live as long as the
    // application.
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "branding_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation; gtest takes ownership of the environment and runs SetUp
// before the first test.
[[maybe_unused]] ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

std::string AppTitle() { return ToAnsi(QApplication::applicationName()); }

WindowTest::WindowTest() {
    InstallFinderHooks();
}

WindowTest::~WindowTest() {
    // The window goes first, before the mappings it may still point into are cleared.
    window.reset();
    MappingCollection.Clear();
    // An empty runner and empty hooks restore the defaults replaced during the test.
    SetPasswordDialogRunner({});
    SetFinderHooks({});
}

TForm1& WindowTest::OpenWindow(const ToolOptions& options) {
    WriteToolFile(dir / "tool.exe", FakeHead("tool"), options);
    EXPECT_TRUE(LocateOwnResources(dir / "tool.exe"));
    window = std::make_unique<TForm1>();
    window->show();
    return *window;
}

void WindowTest::Open(const std::string& path) {
    // The answer is queued before the trigger because the action's handler asks the dialog seam
    // synchronously and takes the front answer.
    dialogs.answers.push_back(FromAnsi(path));
    window->OpeneBook2->trigger();
}

void WindowTest::Save(const std::string& path) {
    dialogs.answers.push_back(FromAnsi(path));
    window->Saveasbranded1->trigger();
}

void WindowTest::ClickRow(int row) {
    QListWidget* list = window->TeListBox1;
    const QRect rect = list->visualItemRect(list->item(row));
    // Clicks the centre of the row's rectangle in the viewport, so the list's own selection and
    // click signals run as for a user.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

std::vector<std::string> WindowTest::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < window->TeListBox1->count(); ++i) items.push_back(ToAnsi(window->TeListBox1->item(i)->text()));
    return items;
}

}  // namespace quill::branding::test
