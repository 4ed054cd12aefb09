/*
 * Every request to open something in the desktop's viewer goes through Desktop(). It returns the
 * installed seam when one is set, and otherwise a seam that calls QDesktopServices.
 */
#include "builder/app/DesktopLinks.h"

#include <QDesktopServices>

namespace quill::builder {

namespace {

class SystemDesktop final : public DesktopSeam {
public:
    bool Open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

SystemDesktop systemDesktop;
DesktopSeam* installed = nullptr;

}  // namespace

DesktopSeam& Desktop() { return installed ? *installed : systemDesktop; }

void SetDesktop(DesktopSeam* seam) { installed = seam; }

QString NoOpenerText(const QUrl& url) {
    // A local file is named by its filesystem path rather than its file: URL.
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    return QStringLiteral("Nothing could open \"%1\": no program to open it is installed or set as the default.")
        .arg(where);
}

}  // namespace quill::builder
