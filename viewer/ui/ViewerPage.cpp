#include "viewer/ui/ViewerPage.h"

#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace quill {

namespace {

QWebEngineProfile* sharedProfile = nullptr;

// Known to this process and to the script, which runs in a world of its own.
const QString& FrameLoadedToken() {
    static const QString token = QStringLiteral("quill-frame-loaded-%1%2")
                                     .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                                     .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return token;
}

QWebEngineScript FrameLoadedScript() {
    QWebEngineScript script;
    script.setName(QStringLiteral("quill-frame-loaded"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QStringLiteral(R"((function () {
  if (window.top === window) return;
  var report = function () { console.info('%1'); };
  if (document.readyState === 'complete') report();
  else window.addEventListener('load', report, { once: true });
})();)")
                             .arg(FrameLoadedToken()));
    return script;
}

}  // namespace

QWebEngineProfile* ViewerProfile() {
    if (!sharedProfile) {
        sharedProfile = new QWebEngineProfile();  // no storage name: off the record
        sharedProfile->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        sharedProfile->settings()->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
        sharedProfile->scripts()->insert(FrameLoadedScript());
    }
    return sharedProfile;
}

void ReleaseViewerProfile() {
    delete sharedProfile;
    sharedProfile = nullptr;
}

TViewerPage::TViewerPage(QObject* parent, TEvents events)
    : QWebEnginePage(ViewerProfile(), parent), events_(std::move(events)) {}

bool TViewerPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    if (events_.BeforeNavigate) events_.BeforeNavigate(url);
    return true;
}

QWebEnginePage* TViewerPage::createWindow(WebWindowType) { return events_.NewWindow ? events_.NewWindow() : nullptr; }

void TViewerPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int lineNumber, const QString& sourceID) {
    if (message == FrameLoadedToken()) {
        if (events_.FrameLoaded) events_.FrameLoaded();
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

}  // namespace quill
