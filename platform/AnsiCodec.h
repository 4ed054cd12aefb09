#pragma once
// The one place where widget text (QString) and 8-bit text (UTF-8 bytes) meet.

#include <QString>
#include <string>
#include <string_view>

namespace quill {

inline std::string ToAnsi(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline QString FromAnsi(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quill
