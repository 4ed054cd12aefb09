// The builder window runs offscreen in this process; the programs it starts get the X display
// and the browser engine's switches from this process's environment.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::unsetenv("QT_QPA_PLATFORM");
    ::testing::InitGoogleTest(&argc, argv);
    std::vector<char*> arguments(argv, argv + argc);
    char platformSwitch[] = "-platform";
    char offscreen[] = "offscreen";
    arguments.push_back(platformSwitch);
    arguments.push_back(offscreen);
    int count = static_cast<int>(arguments.size());
    QApplication app(count, arguments.data());
    return RUN_ALL_TESTS();
}
