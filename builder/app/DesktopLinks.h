#pragma once
// Web pages and the help page open in the desktop's viewer through this seam, so that tests
// open nothing.

#include <QUrl>

namespace quill::builder {

class DesktopSeam {
public:
    virtual ~DesktopSeam() = default;
    // Opens the address in the desktop's viewer; a failure is not reported.
    virtual void Open(const QUrl& url) = 0;
};

DesktopSeam& Desktop();
// Installs a seam (not owned); nullptr restores the desktop's.
void SetDesktop(DesktopSeam* seam);

}  // namespace quill::builder
