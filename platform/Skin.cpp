#include "platform/Skin.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

static void InitSkinResources() { Q_INIT_RESOURCE(skin); }

namespace quill {

void ApplySkin(QApplication& app) {
    InitSkinResources();
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QFile sheet(QStringLiteral(":/platform/skin.qss"));
    if (sheet.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

}  // namespace quill
