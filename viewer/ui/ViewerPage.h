#pragma once
// The browser page of a viewer window and the browser profile all of them share.
//
// The engine reports the end of a load for the main frame only (loadFinished); a script that
// the profile runs in every subframe reports each frame's load through a console message that
// carries a token pages cannot know.
//
// The engine lets a script close only a window that a script opened. A page's window.close()
// asks the viewer instead, whatever opened the window: a script that the profile runs in every
// top-level document, before the page's own scripts, puts a function in its place that reports
// the request the same way, with a token of its own.

#include <QWebEnginePage>
#include <functional>

class QWebEngineProfile;

namespace quill::viewer {

// The profile of every viewer page: off the record (nothing kept on disk), no favicons, the
// frame-load and close scripts, the page secret on every request to the page server. Made on first use; the first one also lets the engine expose
// its pages to assistive technology whenever the platform's accessibility is active.
QWebEngineProfile* ViewerProfile();
// Deletes the shared profile once every page of it is gone; the next use makes a new one.
void ReleaseViewerProfile();

class ViewerPage final : public QWebEnginePage {
public:
    struct Events {
        // Every navigation, frames included; it is never cancelled.
        std::function<void(const QUrl& url)> BeforeNavigate;
        // A subframe's document has loaded.
        std::function<void()> FrameLoaded;
        // A page opens a new window: the page to show it in, or null to refuse.
        std::function<QWebEnginePage*()> NewWindow;
        // A page's script asks to close its window.
        std::function<void()> CloseRequested;
    };

    ViewerPage(QObject* parent, Events events);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    Events events_;
};

}  // namespace quill::viewer
