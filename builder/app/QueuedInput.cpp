/*
 * Drops pending user input by installing an application-wide event filter, running the queued
 * events once, and removing the filter again; every other queued event is delivered normally.
 */
#include "builder/app/QueuedInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace quill::builder {

namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

class InputDrop final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true swallows an input event; every other event goes to the default filter.
        return IsInput(event->type()) || QObject::eventFilter(watched, event);
    }
};

}  // namespace

void DiscardQueuedInput() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no queue to run.
    if (app == nullptr) return;
    // The filter lives on the stack, so it must be removed before the function returns.
    InputDrop drop;
    app->installEventFilter(&drop);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    app->removeEventFilter(&drop);
}

}  // namespace quill::builder
