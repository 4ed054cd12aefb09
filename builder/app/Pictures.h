#pragma once
// The builder's own pictures, kept as their file bytes (resources under ":/builder/").

#include <QByteArray>
#include <QString>

namespace quill::builder {

// The bytes of a picture file: "tbBack.bmp" ... "tbRegister.bmp" (25 x 25, 24 bits per pixel,
// the default toolbar glyphs), "ebook.ico" (the default ebook icon, 32 x 32, 16 colours),
// "quillbind.ico" (the window icon), "logo.png" (185 x 33). Empty for an unknown name.
QByteArray PictureBytes(const QString& name);

// The default glyph of a toolbar slot's preview button, by its glyph key ("tbBack" ...).
QByteArray DefaultGlyph(const char* glyphKey);

}  // namespace quill::builder
