#pragma once
// The programs' common look: the Fusion style with one style sheet.

class QApplication;

namespace quill {

void ApplySkin(QApplication& app);

}  // namespace quill
