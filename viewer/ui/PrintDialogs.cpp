/*
 * Chooses the print dialog that callers run: a modal QPrintDialog, unless a seam has been
 * installed through SetPrintDialogs, which keeps only the pointer. Also sets a printer to portrait
 * with equal margins in millimetres.
 */
#include "viewer/ui/PrintDialogs.h"

#include <QDialog>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

namespace quill::viewer {

namespace {

class ModalPrintDialogs final : public PrintDialogSeam {
public:
    bool Run(QWidget* parent, QPrinter& printer) override {
        QPrintDialog dialog(&printer, parent);
        // Only an accepted dialog returns true; closing the dialog any other way counts as
        // cancelled.
        return dialog.exec() == QDialog::Accepted;
    }
};

ModalPrintDialogs defaultSeam;
PrintDialogSeam* installed = nullptr;

}  // namespace

// Null means no seam is installed, so the modal default is used.
PrintDialogSeam& PrintDialogs() { return installed ? *installed : defaultSeam; }

void SetPrintDialogs(PrintDialogSeam* seam) { installed = seam; }

void ApplyViewerPageLayout(QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Portrait);
    const double m = ViewerPageMarginMm;
    printer.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
}

}  // namespace quill::viewer
