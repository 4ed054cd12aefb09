#pragma once
// Where a viewer window goes on its screen.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace quill::viewer {

// The window's client area for a wanted client size: no larger than the screen's available
// area less the frame around it, and centred there frame included. frame is empty where the
// window system has not told it yet.
QRect CentredPlacement(const QRect& available, const QMargins& frame, QSize wanted);

}  // namespace quill::viewer
