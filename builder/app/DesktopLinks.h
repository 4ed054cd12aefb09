#pragma once
// Web pages and the help page open in the desktop's viewer through this seam, so that tests
// open nothing.

#include <QString>
#include <QUrl>

namespace quill::builder {

class DesktopSeam {
public:
    virtual ~DesktopSeam() = default;
    // Opens the address in the desktop's viewer; false when nothing could open it.
    virtual bool Open(const QUrl& url) = 0;
};

DesktopSeam& Desktop();
// Installs a seam (not owned); nullptr restores the desktop's.
void SetDesktop(DesktopSeam* seam);

// The message when nothing could open url.
QString NoOpenerText(const QUrl& url);

}  // namespace quill::builder
