#pragma once
// Every event handler runs inside this guard: an exception becomes the error message box and
// the program goes on.

#include "platform/AnsiCodec.h"
#include "platform/MessageBoxes.h"

#include <exception>
#include <utility>

class QWidget;

namespace quill {

// Shows the message of the exception in flight (call inside a catch block).
void ReportCurrentException(QWidget* parent);

// Runs handler; returns false when it raised (the error was shown).
template <class Handler>
bool Guarded(QWidget* parent, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        ReportCurrentException(parent);
        return false;
    }
}

}  // namespace quill
