#pragma once
// The builder program's entry, and its about box, which Help/"About" shows.

class QApplication;

namespace quill::builder {

class TForm1;

extern TForm1* AboutBox;  // created hidden at start

// Creates the builder window, then the hidden about box, runs the message loop until the main
// window closes and destroys both.
int RunBuilder(QApplication& app);

}  // namespace quill::builder
