#include "BuildTestSupport.h"
#include "support/EventLoop.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::builder {
namespace {

namespace fs = std::filesystem;
using test::BuildFixture;

constexpr int EndWaitMs = 20000;

class LaunchHandlers : public BuildFixture {
protected:
    bool Blocked() const {
        return !form->Frame.TePageControl1->isEnabled() && !form->Frame.TeSpeedButton1->isEnabled() &&
               form->Frame.TeLabel2->text() == QStringLiteral("Quillbind is being blocked while eBook is running");
    }
    bool Released() const {
        return form->Frame.TePageControl1->isEnabled() && form->Frame.TeSpeedButton1->isEnabled() &&
               form->Frame.TeLabel2->text().isEmpty();
    }
};

TEST_F(LaunchHandlers, TheTabsWaitForTheProgramChosenLastAndACloseWaitsToo) {
    CreateEbook(Out());
    ASSERT_TRUE(form->Frame.TeSpeedButton1->isEnabled());

    // A later build that got past its dialog but was not written still names what is launched.
    const fs::path folder = dir.Path() / "my books";
    const fs::path program = folder / "short run.sh";
    test::WriteFile(program, "#!/bin/sh\necho started > \"$(dirname \"$0\")/started\"\nread line < \"$(dirname \"$0\")/go\"\n");
    fs::permissions(program, fs::perms(0755));
    ASSERT_EQ(::mkfifo((folder / "go").c_str(), 0600), 0);
    messages.answers = {MessageAnswer::No};
    CreateEbook(program.string());
    TakeMessages();
    ASSERT_TRUE(form->Frame.TeSpeedButton1->isEnabled());

    form->show();
    form->Frame.TeSpeedButton1->click();
    EXPECT_TRUE(Blocked());
    EXPECT_TRUE(form->Menus.Openconfiguration1->isEnabled()) << "the menus stay usable";
    EXPECT_TRUE(form->Frame.tefxButton19->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(folder / "started"); }, EndWaitMs));
    // An end wrongly reported on starting is signalled before the program's shell has written
    // its marker, so the loop has delivered it by now.
    ASSERT_TRUE(test::DeliverPendingEvents());
    EXPECT_TRUE(Blocked()) << "the program still runs";
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible()) << "closing waits for the program's end";

    // Opened for reading too, the pipe never blocks this side, also when the program is gone; it
    // stays open until the program has read its line.
    const int go = ::open((folder / "go").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(go, 0);
    ASSERT_EQ(::write(go, "\n", 1), 1);
    const bool released = QTest::qWaitFor([&] { return Released(); }, EndWaitMs);
    ::close(go);
    ASSERT_TRUE(released);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, EndWaitMs)) << "the close request took effect";
}

TEST_F(LaunchHandlers, AProgramThatIsGoneEndsTheWaitAtOnce) {
    CreateEbook(Out());
    fs::remove(Out());
    form->Frame.TeSpeedButton1->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Released(); }, EndWaitMs));
}

}  // namespace
}  // namespace quill::builder
