#pragma once
// The print dialog goes through this seam so that tests accept or cancel it without a modal
// loop; and the page layout every printout gets.

class QPrinter;
class QWidget;

namespace quill::viewer {

class PrintDialogSeam {
public:
    virtual ~PrintDialogSeam() = default;
    // Lets the user choose the printer and its options in printer; false when cancelled.
    virtual bool Run(QWidget* parent, QPrinter& printer) = 0;
};

// The installed seam; a modal QPrintDialog unless a test installed its own.
PrintDialogSeam& PrintDialogs();
// Installs a seam (not owned); nullptr restores the default.
void SetPrintDialogs(PrintDialogSeam* seam);

// Portrait, 19.05 mm margins on every side. The engine prints no header or footer.
void ApplyViewerPageLayout(QPrinter& printer);
inline constexpr double ViewerPageMarginMm = 19.05;

}  // namespace quill::viewer
