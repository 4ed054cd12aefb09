#pragma once
// A printout leaves the engine as a PDF laid out with the printout's page layout (paper,
// orientation, margins) and goes from there to the printer chosen in the print dialog. A
// printer whose output is a PDF file gets those bytes as they are, so its text stays text;
// any other printer gets every page drawn over its whole sheet at the printer's resolution.

#include <QByteArray>
#include <QString>

class QPrinter;

namespace quill::viewer {

// Writes pdf as the file fileName: aside first, then renamed over it. False when it could not
// be written; an existing file then stays as it was.
bool WritePdfFile(const QByteArray& pdf, const QString& fileName);

// Draws every page of pdf on printer, one sheet each, the sheet's whole paper being the page.
// False when pdf is no readable document or the printer cannot be painted on.
bool DrawPdfPages(const QByteArray& pdf, QPrinter& printer);

}  // namespace quill::viewer
