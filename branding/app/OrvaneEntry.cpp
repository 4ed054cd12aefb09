/*
 * Starts the rebranding tool in a fixed order: it routes the archive finder's messages to error
 * boxes and its terminate request to the window, locates the tool's own archive, and only then
 * builds the window and runs the event loop.
 */
#include "branding/app/OrvaneEntry.h"

#include "branding/app/BrandingWindow.h"
#include "branding/core/ArchiveFinder.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <memory>

namespace quill::branding {

namespace {

void ShowErrorBox(const QString& text, const QString& title) {
    MessageBoxes().Show(nullptr, text, title, MessageIcon::Error, MessageButtons::Ok);
}

}  // namespace

void InstallFinderHooks() {
    FinderHooks hooks;
    hooks.ShowMessage = [](const std::string& text, const std::string& title) {
        // The finder's texts are ANSI bytes and are converted before they reach the Qt message
        // box.
        ShowErrorBox(FromAnsi(text), FromAnsi(title));
    };
    hooks.Terminate = [] {
        if (BrandingWindow != nullptr)
            BrandingWindow->Terminate();
        else
            QCoreApplication::quit();
    };
    SetFinderHooks(std::move(hooks));
}

int OrvaneMain(const std::string& executablePath) {
    // Installed before the search, so that messages raised while locating the archive already
    // appear as boxes rather than as lines on stderr.
    InstallFinderHooks();
    if (!LocateOwnResources(executablePath)) {
        ShowErrorBox(QStringLiteral("No Resources found"), QStringLiteral("Error"));
        return 1;
    }
    std::unique_ptr<TForm1> window;
    // Construction reads the tool's settings; when Guarded reports a failure there is no window,
    // and the tool ends with 1.
    if (!Guarded(nullptr, [&] { window = std::make_unique<TForm1>(); })) return 1;
    window->show();
    return QApplication::exec();
}

}  // namespace quill::branding
