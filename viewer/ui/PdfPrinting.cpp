/*
 * Sends an engine-made PDF either to a file, written through OutputFile, or to a printer. For the
 * printer, QPdfDocument loads the PDF and each page is painted as an image scaled to fill the
 * sheet.
 */
#include "viewer/ui/PdfPrinting.h"

#include "package/OutputFile.h"
#include "platform/AnsiCodec.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>

#include <algorithm>

namespace quill::viewer {

void WritePdfFile(const QByteArray& pdf, const QString& fileName) {
    // The name goes through ToAnsi first. Only the rwx bits of an existing file are kept, so a
    // mode of 0100644 is passed on as 0644.
    const std::string target = ToAnsi(fileName);
    // A file printed over keeps its permissions.
    const unsigned mode = FileIdOf(target) ? FileModeOf(target) & 0777u : DefaultFileMode();
    OutputFile output(target, mode);
    output.Stream().Write(pdf.constData(), static_cast<std::size_t>(pdf.size()));
    output.Commit();
}

bool DrawPdfPages(const QByteArray& pdf, QPrinter& printer) {
    QBuffer source;
    source.setData(pdf);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QPdfDocument document(nullptr);
    // A load failure is not checked here; it shows up below as a status other than Ready.
    document.load(&source);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0) return false;

    // The engine's pages already hold the margins: nothing more may be taken off the sheet.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Taken once, in device pixels, after setFullPage, so it is the whole paper rather than the
    // printable area.
    const QSizeF sheet = printer.paperRect(QPrinter::DevicePixel).size();
    for (int page = 0; page < document.pageCount(); ++page) {
        // newPage is called only between pages, since begin already started the first sheet.
        if (page > 0 && !printer.newPage()) return false;
        const QSizeF points = document.pagePointSize(page);
        if (points.isEmpty()) continue;
        // The page over the whole sheet, its shape kept.
        const double scale = std::min(sheet.width() / points.width(), sheet.height() / points.height());
        const QSize pixels = (points * scale).toSize();
        const QImage image = document.render(page, pixels);
        if (image.isNull()) return false;
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image);
    }
    return painter.end();
}

}  // namespace quill::viewer
