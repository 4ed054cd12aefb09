#pragma once
// The viewer's window globals. The manager's globals are in viewer/core/EbookManager.h.

#include <QList>

namespace quill::viewer {

class TForm1;  // the viewer window

// The open viewer windows: ShowEbook creates the list; the close handler of the last window
// frees it and sets it to null, which ends ShowEbook's message loop.
extern QList<TForm1*>* ViewerWindows;
// The viewer window that ShowEbook opens.
extern TForm1* FirstViewerWindow;

}  // namespace quill::viewer
