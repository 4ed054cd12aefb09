// The viewer window's printing.
#include "viewer/ui/ViewerWindow.h"

#include "viewer/core/EbookManager.h"
#include "viewer/ui/PrintDialogs.h"
#include "viewer/ui/ViewerRules.h"

#include <QPrinter>
#include <QTimer>
#include <QWebEngineView>

namespace quill {

namespace {
// The engine renders every page as an image at the printer's resolution.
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
        WebBrowser1->print(printer_.get());
    }
    TransTimer->setInterval(PrintTimerInterval);
    TransTimer->start();
}

}  // namespace quill
