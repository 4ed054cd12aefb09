/*
 * Reads builder pictures from Qt resources and returns empty bytes when one cannot be opened;
 * DefaultGlyph maps a key to its .bmp name.
 */
#include "builder/app/Pictures.h"

#include <QFile>

namespace quill::builder {

QByteArray PictureBytes(const QString& name) {
    QFile file(QStringLiteral(":/builder/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray DefaultGlyph(const char* glyphKey) {
    return PictureBytes(QString::fromLatin1(glyphKey) + QStringLiteral(".bmp"));
}

}  // namespace quill::builder
