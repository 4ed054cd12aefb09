#include "viewer/ui/ViewerPage.h"

#include "viewer/ui/PageSecretInterceptor.h"

#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace quill::viewer {

namespace {

QWebEngineProfile* sharedProfile = nullptr;

QString RandomToken(const char* prefix) {
    return QStringLiteral("%1-%2%3")
        .arg(QLatin1String(prefix))
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// Known to this process and to the script, which runs in a world of its own.
const QString& FrameLoadedToken() {
    static const QString token = RandomToken("quill-frame-loaded");
    return token;
}

// Known to this process and to the page's close function. A page that learns it can do no
// more with it than call window.close().
const QString& CloseToken() {
    static const QString token = RandomToken("quill-close");
    return token;
}

QWebEngineScript ProfileScript(const char* name, QWebEngineScript::InjectionPoint point,
                               QWebEngineScript::ScriptWorldId world, bool subFrames, const QString& source) {
    QWebEngineScript script;
    script.setName(QLatin1String(name));
    script.setInjectionPoint(point);
    script.setWorldId(world);
    script.setRunsOnSubFrames(subFrames);
    script.setSourceCode(source);
    return script;
}

QWebEngineScript FrameLoadedScript() {
    return ProfileScript("quill-frame-loaded", QWebEngineScript::DocumentReady, QWebEngineScript::ApplicationWorld,
                         true, QStringLiteral(R"((function () {
  if (window.top === window) return;
  var report = function () { console.info('%1'); };
  if (document.readyState === 'complete') report();
  else window.addEventListener('load', report, { once: true });
})();)")
                                   .arg(FrameLoadedToken()));
}

// Runs before the page's own scripts, in their world, and keeps the console function it
// reports through, so that nothing the page does afterwards stops the report.
QWebEngineScript CloseScript() {
    return ProfileScript("quill-close", QWebEngineScript::DocumentCreation, QWebEngineScript::MainWorld, false,
                         QStringLiteral(R"((function () {
  var report = console.info.bind(console, '%1');
  window.close = function close() { report(); };
})();)")
                             .arg(CloseToken()));
}

// On Linux the engine builds no accessibility tree of its pages, even with a screen reader
// running, unless this variable is set when it starts; once set, it builds one only while the
// platform's accessibility is active, so nothing is spent without assistive technology.
void AllowPageAccessibility() {
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
}

}  // namespace

QWebEngineProfile* ViewerProfile() {
    if (!sharedProfile) {
        AllowPageAccessibility();
        sharedProfile = new QWebEngineProfile();  // no storage name: off the record
        sharedProfile->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        sharedProfile->settings()->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
        sharedProfile->scripts()->insert(FrameLoadedScript());
        sharedProfile->scripts()->insert(CloseScript());
        sharedProfile->setUrlRequestInterceptor(new PageSecretInterceptor(sharedProfile));
    }
    return sharedProfile;
}

void ReleaseViewerProfile() {
    delete sharedProfile;
    sharedProfile = nullptr;
}

ViewerPage::ViewerPage(QObject* parent, Events events)
    : QWebEnginePage(ViewerProfile(), parent), events_(std::move(events)) {}

bool ViewerPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    if (events_.BeforeNavigate) events_.BeforeNavigate(url);
    return true;
}

QWebEnginePage* ViewerPage::createWindow(WebWindowType) { return events_.NewWindow ? events_.NewWindow() : nullptr; }

void ViewerPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int lineNumber, const QString& sourceID) {
    if (message == FrameLoadedToken()) {
        if (events_.FrameLoaded) events_.FrameLoaded();
        return;
    }
    if (message == CloseToken()) {
        if (events_.CloseRequested) events_.CloseRequested();
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

}  // namespace quill::viewer
