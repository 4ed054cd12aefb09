/*
 * Centres a window, frame included, on a screen's available area, with its client size capped to
 * fit.
 */
#include "viewer/ui/ViewerWindowPlacement.h"

namespace quill::viewer {

QRect CentredPlacement(const QRect& available, const QMargins& frame, QSize wanted) {
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    // Wanted 2000x900 in a room of 1900x1000 gives a client of 1900x900, and the frame is then
    // added back around it.
    const QSize outer = wanted.expandedTo(QSize(1, 1)).boundedTo(room).grownBy(frame);
    const QPoint topLeft(available.x() + (available.width() - outer.width()) / 2,
                         available.y() + (available.height() - outer.height()) / 2);
    return QRect(topLeft, outer).marginsRemoved(frame);
}

}  // namespace quill::viewer
