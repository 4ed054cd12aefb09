/*
 * An application-wide Qt event filter that swallows copy shortcuts and, optionally, right clicks
 * and mouse context menus aimed at the browser page. InputFilterFactory returns a factory whose
 * handles install an InputFilter on the running QCoreApplication when made and remove it when
 * destroyed. Whether a receiver is the page is left to a predicate; the default one climbs parent
 * widgets looking for a class name.
 */
#include "viewer/ui/InputFilter.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <string>

namespace quill::viewer {

namespace {

// The filter lives inside the handle, whose destructor unregisters it before the filter itself is
// destroyed; the check there covers a handle that outlives the application object.
class InstalledInputFilter final : public InputHook {
public:
    InstalledInputFilter(bool filterMouse, BrowserPagePredicate isBrowserPage)
        : filter_(filterMouse, std::move(isBrowserPage)) {
        QCoreApplication::instance()->installEventFilter(&filter_);
    }
    ~InstalledInputFilter() override {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(&filter_);
    }

private:
    InputFilter filter_;
};

}  // namespace

BrowserPagePredicate InsideWidgetOfClass(const char* className) {
    return [name = std::string(className)](const QObject* receiver) {
        const QWidget* widget = qobject_cast<const QWidget*>(receiver);
        // The climb stops at the widget's window, so a page in another top-level window is never
        // matched through its owner; a receiver that is no widget never matches.
        for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
            if (widget->inherits(name.c_str())) return true;
        return false;
    };
}

InputFilter::InputFilter(bool filterMouse, BrowserPagePredicate isBrowserPage)
    : filterMouse_(filterMouse), isBrowserPage_(std::move(isBrowserPage)) {}

bool InputFilter::SwallowsKey(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier)) return false;
    // Example: Ctrl+Shift+C is swallowed, since only Control is required and only Alt excludes;
    // Ctrl+Insert from the keypad passes.
    return event.key() == Qt::Key_C || (event.key() == Qt::Key_Insert && !(modifiers & Qt::KeypadModifier));
}

bool InputFilter::SwallowsMouse(const QObject* receiver, const QMouseEvent& event) const {
    if (!filterMouse_ || event.button() != Qt::RightButton) return false;
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonRelease) return false;
    // Without a predicate nothing is swallowed, the same as with filterMouse false.
    return isBrowserPage_ && isBrowserPage_(receiver);
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // Returning true stops the event before its receiver sees it; for keys only presses reach
        // this check.
        return SwallowsKey(*static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return SwallowsMouse(watched, *static_cast<QMouseEvent*>(event));
    case QEvent::ContextMenu:
        // Qt follows a right press with a context-menu event of its own, swallowed press or not.
        return filterMouse_ && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse &&
               isBrowserPage_ && isBrowserPage_(watched);
    default:
        return false;
    }
}

InputHookFactory InputFilterFactory(BrowserPagePredicate isBrowserPage) {
    return [isBrowserPage = std::move(isBrowserPage)](bool filterMouse) -> std::unique_ptr<InputHook> {
        // The application object is looked for when a hook is made, not when the factory is made,
        // so the factory may be built before it exists.
        if (!QCoreApplication::instance()) return nullptr;
        return std::make_unique<InstalledInputFilter>(filterMouse, isBrowserPage);
    };
}

}  // namespace quill::viewer
