#pragma once
// The programs' common look: the Fusion style with one style sheet.

#include <QString>

class QApplication;

namespace quill {

void ApplySkin(QApplication& app);

// The skin's style sheet.
QString SkinStyleSheet();

}  // namespace quill
