// The viewer library's export: runs the ebook's windows until the last one has closed.
#include "viewer/ShowEbookApi.h"

#include "platform/Skin.h"
#include "viewer/core/EbookManager.h"
#include "viewer/core/PageSecret.h"
#include "viewer/ui/DisplayCheck.h"
#include "viewer/ui/InputFilter.h"
#include "viewer/ui/ViewerGlobals.h"
#include "viewer/ui/ViewerPage.h"
#include "viewer/ui/ViewerWindow.h"

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace quill::viewer {

namespace {

// The engine refuses to start as root with its sandbox on.
void AllowEngineAsRoot() {
    if (::geteuid() == 0 && std::getenv("QTWEBENGINE_DISABLE_SANDBOX") == nullptr)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}

// The host program's application object, or one made here. It is never destroyed: the browser
// engine cannot start twice in one process, and a later call needs it again. Without a display
// the application object would abort the process, so that is checked first.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    DisplayHold display;
    if (!CanOpenDisplay(DisplayEnvironment::FromProcess(), SystemDisplayProbes(display)))
        throw std::runtime_error("cannot open the display");
    static int argc = 1;
    static char name[] = "folioview";
    static char* argv[] = {name, nullptr};
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* app = new QApplication(argc, argv);
    ApplySkin(*app);
}

bool ViewerWindowsRemain() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return dynamic_cast<TForm1*>(w) != nullptr; });
}

// Deletes the closed windows, once a printout still running in one has ended, and then the
// profile their pages belonged to.
void ReleaseClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    while (ViewerWindowsRemain()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ReleaseViewerProfile();
}

// A quit request would close every window; while ShowEbook runs it ends nothing.
class QuitGuard final : public QObject {
public:
    QuitGuard() { QCoreApplication::instance()->installEventFilter(this); }
    ~QuitGuard() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::Quit && watched == QCoreApplication::instance();
    }
};

struct ManagerScope {
    ~ManagerScope() {
        delete EbookManager;
        EbookManager = nullptr;
        EbookResources = nullptr;
    }
};

}  // namespace

}  // namespace quill::viewer

extern "C" __attribute__((visibility("default"))) void ShowEbook(const void* archive, std::uintptr_t) {
    using namespace quill::viewer;
    AllowEngineAsRoot();
    // The manager needs no window: it reads the settings and starts the page server on a thread
    // of its own while the application object is made here. Its secret is drawn first, on this
    // thread: the random source reads the environment, which the application object changes.
    ManagerOptions options;
    // Set at the ebook's start, it is the page secret in place of a random one, so that the page
    // server can be tried from outside.
    const char* secret = std::getenv("QUILL_PAGE_SECRET");
    options.PageSecret = secret ? std::string(secret) : RandomPageSecret();
    std::future<std::unique_ptr<TEbookManager>> making =
        std::async(std::launch::async, [archive, options = std::move(options)]() mutable {
            return std::make_unique<TEbookManager>(archive, std::move(options));
        });
    EnsureApplication();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setQuitOnLastWindowClosed(false);

    EbookResources = archive;
    ManagerScope managerScope;
    EbookManager = making.get().release();
    EbookManager->InstallInputHooks(InputFilterFactory());

    QuitGuard quitGuard;
    ViewerWindows = new QList<TForm1*>();
    FirstViewerWindow = OpenViewerWindow();
    // Only the closing of the last window ends the loop.
    while (ViewerWindows) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    FirstViewerWindow = nullptr;
    ReleaseClosedWindows();
}
