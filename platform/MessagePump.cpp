/*
 * Runs pending events once, and does nothing before an application object exists.
 */
#include "platform/MessagePump.h"

#include <QCoreApplication>

namespace quill {

void ProcessMessages() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace quill
