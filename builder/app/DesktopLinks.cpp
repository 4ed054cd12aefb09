#include "builder/app/DesktopLinks.h"

#include <QDesktopServices>

namespace quill::builder {

namespace {

class SystemDesktop final : public DesktopSeam {
public:
    void Open(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

SystemDesktop systemDesktop;
DesktopSeam* installed = nullptr;

}  // namespace

DesktopSeam& Desktop() { return installed ? *installed : systemDesktop; }

void SetDesktop(DesktopSeam* seam) { installed = seam; }

}  // namespace quill::builder
