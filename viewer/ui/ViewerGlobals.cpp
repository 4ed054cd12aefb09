#include "viewer/ui/ViewerGlobals.h"

namespace quill {

QList<TForm1*>* ViewerWindows = nullptr;
TForm1* FirstViewerWindow = nullptr;

}  // namespace quill
