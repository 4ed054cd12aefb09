// The viewer window's printing.
#include "viewer/ui/ViewerWindow.h"

#include "platform/ErrorGuard.h"
#include "viewer/core/EbookManager.h"
#include "viewer/core/ViewerRules.h"
#include "viewer/ui/PdfPrinting.h"
#include "viewer/ui/PrintDialogs.h"

#include <QPrinter>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <stdexcept>

namespace quill::viewer {

namespace {
// Pages for a printer that is no PDF file are drawn as pictures at this resolution.
constexpr int PrintResolutionDpi = 300;
}

void TForm1::SpeedButton5Click() {
    auto printer = std::make_unique<QPrinter>();
    printer->setResolution(PrintResolutionDpi);
    ApplyViewerPageLayout(*printer);
    if (!PrintDialogs().Run(this, *printer)) return;
    // The printer and options chosen stand; the page layout is the viewer's own.
    ApplyViewerPageLayout(*printer);

    TransTimer->stop();
    EbookManager->History->AddTransaction(std::string(PrintTransactionName));
    // One printout at a time: a print while another runs fails, and goes unreported.
    if (!printer_) {
        printer_ = std::move(printer);
        // The engine lays the page out with the margins itself; a printer's own margins would
        // be taken off its pages a second time.
        WebBrowser1->page()->printToPdf([this](const QByteArray& pdf) { PrintPdf(pdf); }, printer_->pageLayout(),
                                        printer_->pageRanges());
    }
    TransTimer->setInterval(PrintTimerInterval);
    TransTimer->start();
}

// The engine hands the printout over outside any handler: its failures are reported here, under
// the guard, while the printout still keeps the window from being deleted.
void TForm1::PrintPdf(const QByteArray& pdf) {
    // The engine made no document: the print command failed, which goes unreported.
    if (pdf.isEmpty() || printer_->outputFormat() == QPrinter::PdfFormat) {
        if (!pdf.isEmpty()) Guarded(this, [&] { WritePdfFile(pdf, printer_->outputFileName()); });
        PrintEnded();
        return;
    }
    // Drawing every page at the printer's resolution takes a while: the window goes on meanwhile.
    auto drawn = std::make_shared<bool>(false);
    QThread* worker = QThread::create([printer = printer_.get(), pdf, drawn] { *drawn = DrawPdfPages(pdf, *printer); });
    connect(worker, &QThread::finished, this, [this, worker, drawn] {
        worker->deleteLater();
        Guarded(this, [&] {
            if (!*drawn)
                throw std::runtime_error("The printout could not be sent to the printer \"" +
                                         ToAnsi(printer_->printerName()) + "\".");
        });
        PrintEnded();
    });
    worker->start();
}

void TForm1::PrintEnded() {
    printer_.reset();
    ReleaseWhenIdle();
}

}  // namespace quill::viewer
