// The three programs' window libraries linked into one program. Each program keeps its names in
// a namespace of its own, so the windows they all call TForm1 are three classes; were they one,
// this would not link ("multiple definition"). Built with the tests, never run.
#include "branding/app/BrandingWindow.h"
#include "builder/app/AboutBox.h"
#include "viewer/ui/ViewerWindow.h"

// Defined and never called: its references make the linker take every TForm1.
void MakeEveryMainWindow() {
    quill::builder::TForm1 aboutBox;
    quill::viewer::TForm1 viewerWindow;
    quill::branding::TForm1 brandingWindow;
}

int main() { return 0; }
