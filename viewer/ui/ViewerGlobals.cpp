/*
 * Storage for the window globals; both start null until ShowEbook sets them.
 */
#include "viewer/ui/ViewerGlobals.h"

namespace quill::viewer {

QList<TForm1*>* ViewerWindows = nullptr;
TForm1* FirstViewerWindow = nullptr;

}  // namespace quill::viewer
