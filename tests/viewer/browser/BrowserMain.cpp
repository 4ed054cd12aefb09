// The main of the browser tests: the engine's switches go in before the application object is
// made (test discovery carries only one environment entry), and the object lives to the end.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv) {
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Never destroyed: the browser engine does not survive its application object torn down.
    auto* app = new QApplication(argc, argv);
    app->setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
