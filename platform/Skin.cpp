/*
 * Reads the skin style sheet compiled into the program's resources and applies it, together with
 * the Fusion style, to an application.
 */
#include "platform/Skin.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

// Q_INIT_RESOURCE cannot be used inside a namespace, so the registration sits here at file scope.
static void InitSkinResources() { Q_INIT_RESOURCE(skin); }

namespace quill {

QString SkinStyleSheet() {
    InitSkinResources();
    QFile sheet(QStringLiteral(":/platform/skin.qss"));
    if (!sheet.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(sheet.readAll());
}

void ApplySkin(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setStyleSheet(SkinStyleSheet());
}

}  // namespace quill
