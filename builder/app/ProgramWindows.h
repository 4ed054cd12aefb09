#pragma once
// The builder program's two windows and its entry.

class QApplication;

namespace quill {

class TBuilderForm;
class TForm1;

extern TBuilderForm* BuilderForm;  // the main window
extern TForm1* AboutBox;           // created hidden at start, shown by Help/"About"

// Creates the builder window, then the hidden about box, runs the message loop until the main
// window closes and destroys both.
int RunBuilder(QApplication& app);

}  // namespace quill
