/*
 * Swallows tooltip events application-wide while a flag is off, and sets the colour of every
 * tooltip. The filter is created on first use of the switch and installed only if a QApplication
 * exists at that moment, so the first call must come after the application is built.
 */
#include "builder/app/TooltipSwitch.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QPalette>
#include <QToolTip>

namespace quill::builder {

namespace {

class TooltipFilter final : public QObject {
public:
    bool enabled = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true consumes the ToolTip event, so the watched control never shows its
        // tooltip.
        if (!enabled && event->type() == QEvent::ToolTip) {
            QToolTip::hideText();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

TooltipFilter& Filter() {
    // Created once and parented to the application, which deletes it at shutdown.
    static TooltipFilter* filter = [] {
        auto* created = new TooltipFilter;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            created->setParent(app);
            app->installEventFilter(created);
        }
        return created;
    }();
    return *filter;
}

}  // namespace

void SetTooltipsEnabled(bool enabled) {
    Filter().enabled = enabled;
    if (!enabled) QToolTip::hideText();
}

bool TooltipsEnabled() { return Filter().enabled; }

void SetTooltipColor(const QColor& color) {
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, color);
    palette.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(palette);
}

// For example, 0x0000FF gives red 255, green 0, blue 0.
QColor ColorFromValue(unsigned value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace quill::builder
