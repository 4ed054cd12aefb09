#pragma once
// The viewer's input hooks as one application event filter on the window thread:
// Ctrl+C and Ctrl+Insert are swallowed on their first key-down (not an auto-repeat, not with
// Alt, not the keypad's Ins), so a page's selection is not copied; when asked, right-button
// press and release on the browser's page are swallowed too, with the context-menu event Qt
// makes of a right press, so the page's context menu stays shut.
// Everything else passes: key releases, double-clicks, the context-menu key.

#include "viewer/core/InputHook.h"

#include <QObject>
#include <functional>

class QKeyEvent;
class QMouseEvent;

namespace quill::viewer {

// Whether an event's receiver is the browser's page.
using BrowserPagePredicate = std::function<bool(const QObject* receiver)>;

// True for a widget that is, or lies inside (within its window), a widget whose class inherits
// className (QObject::inherits). The browser view draws its page in a child widget.
BrowserPagePredicate InsideWidgetOfClass(const char* className);

class InputFilter : public QObject {
public:
    InputFilter(bool filterMouse, BrowserPagePredicate isBrowserPage);

    bool eventFilter(QObject* watched, QEvent* event) override;

    static bool SwallowsKey(const QKeyEvent& event);
    bool SwallowsMouse(const QObject* receiver, const QMouseEvent& event) const;

private:
    bool filterMouse_;
    BrowserPagePredicate isBrowserPage_;
};

// Installs a InputFilter on the application for the manager (ManagerOptions::InstallHooks);
// the handle removes it. Without an application object nothing is installed.
InputHookFactory InputFilterFactory(BrowserPagePredicate isBrowserPage = InsideWidgetOfClass("QWebEngineView"));

}  // namespace quill::viewer
