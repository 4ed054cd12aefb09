#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>
#include <memory>

namespace quill::test {

bool DeliverPendingEvents(int limitMs) {
    // The second marker is posted while the first is delivered, so it comes a pass later.
    auto passes = std::make_shared<int>(0);
    QObject* application = QCoreApplication::instance();
    QTimer::singleShot(0, application, [passes, application] {
        ++*passes;
        QTimer::singleShot(0, application, [passes] { ++*passes; });
    });
    return QTest::qWaitFor([&] { return *passes == 2; }, limitMs);
}

}  // namespace quill::test
