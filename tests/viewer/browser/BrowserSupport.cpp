/*
 * Drives the real viewer window in tests. ViewedBook fills the viewer's globals with a manager
 * over an archive built here, opens windows, and tears everything down in order. The waiting
 * helpers turn the engine's asynchronous loads and scripts into calls that return once a condition
 * holds or a deadline passes. Every wait goes through WaitFor, which keeps the event loop running
 * in the meantime.
 */
#include "BrowserSupport.h"

#include "package/AnsiText.h"
#include "package/IniText.h"
#include "support/EventLoop.h"
#include "support/TestSupport.h"
#include "viewer/core/ViewerRules.h"
#include "viewer/ui/InputFilter.h"
#include "viewer/ui/ViewerGlobals.h"
#include "viewer/ui/ViewerPage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace quill::viewer::test {

// Waits on events rather than sleeping between passes: the browser engine's work on this thread
// comes as many small events, and a sleep after each would slow every load down to seconds.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // The timer's events wake WaitForMoreEvents at least every 10 ms, so a condition that changes
    // without an event of its own is still noticed.
    QTimer wake;  // re-checks done() at least this often
    wake.start(10);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Objects queued with deleteLater are deleted here as well, since processEvents called
        // this way leaves them pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool FramesDrawn(QWebEnginePage* page, int count) {
    // Each requestAnimationFrame callback runs when a frame is drawn, so the counter reaches count
    // only after that many frames.
    const QString countFrames = QStringLiteral(
        "window.quillFrames = 0;"
        "(function next() { requestAnimationFrame(() => { if (++quillFrames < %1) next(); }); })();");
    RunScript(page, countFrames.arg(count));
    return WaitFor([&] { return RunScript(page, QStringLiteral("window.quillFrames")).toInt() >= count; }, 5000);
}

bool NoLoadStarted(TForm1* window) {
    if (!DeliverPendingEvents()) return false;
    const QWebEnginePage* page = window->WebBrowser1->page();
    // Both the committed and the requested URL are checked, so a load that has only just been
    // asked for also counts as started.
    return page->url().isEmpty() && page->requestedUrl().isEmpty() && !page->isLoading();
}

QVariant RunScript(QWebEnginePage* page, const QString& source) {
    // The result lives in a shared pointer held by the callback, so an answer that arrives after
    // WaitFor gave up writes to live storage; when no answer comes in time, the call returns an
    // invalid QVariant.
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(source, [result](const QVariant& value) { *result = value; });
    WaitFor([&] { return result->has_value(); });
    return result->value_or(QVariant());
}

namespace {
std::string ImageBytes(const char* format) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}
}  // namespace

std::string IconBytes() { return ImageBytes("ICO"); }
std::string BitmapBytes() { return ImageBytes("BMP"); }

std::string BookSettingsText(const BookSettings& settings) {
    MemIniFile ini;
    ini.WriteString("params", "title", settings.Title);
    ini.WriteString("params", "start", settings.StartPage);
    ini.WriteString("params", "Resolution", settings.Resolution);
    ini.WriteBool("params", "Resizable", settings.Resizable);
    ini.WriteBool("params", "Context", settings.Context);
    // Only a set icon and the present toolbar slots are written, so their keys are absent
    // otherwise; users follow the ini text as raw lines.
    if (settings.Icon) ini.WriteBytes("Icon", "Bitmap", *settings.Icon);
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot) {
        const ToolSlot& tool = settings.Toolbar[slot];
        if (!tool.Present) continue;
        ini.WriteBytes("Toolbar", ToolbarGlyphKeys[slot], tool.Glyph);
        ini.WriteString("Toolbar", ToolbarCaptionKeys[slot], tool.Caption);
    }
    std::string text = ini.ToText();
    text += "[users]\r\n";
    for (const auto& line : settings.Users) text += line + "\r\n";
    return text;
}

std::string BookArchive(const BookSettings& settings, const std::vector<std::pair<std::string, std::string>>& pages) {
    // config.ini and a placeholder folioview.dll come first, followed by the pages in their given
    // order.
    std::vector<std::pair<std::string, std::string>> entries = {{"config.ini", BookSettingsText(settings)},
                                                                {"folioview.dll", "library"}};
    entries.insert(entries.end(), pages.begin(), pages.end());
    return BuildArchive(entries);
}

ViewedBook::ViewedBook(const BookSettings& settings, const std::vector<std::pair<std::string, std::string>>& pages)
    : ViewedBook(BookArchive(settings, pages)) {}

ViewedBook::ViewedBook(std::string archive) : archive_(std::move(archive)) {
    ManagerOptions options;
    options.InstallHooks = InputFilterFactory();
    // The manager keeps a pointer into archive_, which is destroyed only after the destructor body
    // has deleted the manager.
    EbookResources = archive_.data();
    EbookManager = new TEbookManager(archive_.data(), std::move(options));
    ViewerWindows = new QList<TForm1*>();
}

ViewedBook::~ViewedBook() {
    if (ViewerWindows) {
        // Closing works on a copy, since closing a window may change ViewerWindows while the loop
        // runs.
        const QList<TForm1*> open = *ViewerWindows;
        for (TForm1* window : open) window->close();
    }
    // If the list is still there after 5 s it is deleted anyway; deleting a null pointer does
    // nothing.
    WaitFor([] { return ViewerWindows == nullptr; }, 5000);
    delete ViewerWindows;
    ViewerWindows = nullptr;
    FirstViewerWindow = nullptr;
    // Several passes let deletions that post further deletions finish before the profile is
    // released.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    ReleaseViewerProfile();
    // The manager goes last and the globals are cleared, so no later test finds pointers left over
    // from this one.
    delete EbookManager;
    EbookManager = nullptr;
    EbookResources = nullptr;
}

TForm1* ViewedBook::Open() { return OpenViewerWindow(); }

std::string ViewedBook::Url(std::string_view path) const { return LocalUrl(EbookManager->PortText, path); }

bool WaitFirstPage(TForm1* window, std::string_view path) {
    const QString wanted = QStringLiteral("/") + QString::fromStdString(std::string(path));
    // For "index.htm" the view's path must be "/index.htm", the status panel must show text, the
    // page must be idle and the history must hold nothing pending.
    return WaitFor([&] {
        return window->WebBrowser1->url().path() == wanted && !window->StPanel2->text().isEmpty() &&
               !window->WebBrowser1->page()->isLoading() && !EbookManager->History->HasPending();
    });
}

bool LoadsAfter(TForm1* window, const std::function<void()>& action, std::string_view path) {
    return LoadsAfter(window, action, QUrl(QString::fromStdString(LocalUrl(EbookManager->PortText, path))));
}

bool LoadsAfter(TForm1* window, const std::function<void()>& action, const QUrl& url) {
    auto finished = std::make_shared<bool>(false);
    // The handler is connected before action runs, so a load that finishes during action is still
    // seen; the flag lives in a shared pointer that the handler owns.
    const QMetaObject::Connection connection =
        QObject::connect(window->WebBrowser1, &QWebEngineView::loadFinished, [finished](bool) { *finished = true; });
    action();
    const bool loaded = WaitFor([&] {
        // A finished load is not enough on its own: the view must also show url and be idle,
        // because an earlier load may have set the flag.
        return *finished && window->WebBrowser1->url() == url && !window->WebBrowser1->page()->isLoading();
    });
    QObject::disconnect(connection);
    return loaded;
}

QString PageText(TForm1* window) {
    // A page without a body gives an empty string.
    return RunScript(window->WebBrowser1->page(), QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

}  // namespace quill::viewer::test
