#pragma once
// A printout leaves the engine as a PDF laid out with the printout's page layout (paper,
// orientation, margins) and goes from there to the printer chosen in the print dialog. A
// printer whose output is a PDF file gets those bytes as they are, so its text stays text;
// any other printer gets every page drawn over its whole sheet at the printer's resolution.

#include <QByteArray>
#include <QString>

class QPrinter;

namespace quill::viewer {

// Writes pdf as the file fileName through OutputFile: aside first, then renamed over it; a file
// replaced keeps its permissions. Raises, naming the file and the system's reason, when it
// cannot be written; an existing file then stays as it was.
void WritePdfFile(const QByteArray& pdf, const QString& fileName);

// Draws every page of pdf on printer, one sheet each, the sheet's whole paper being the page.
// False when pdf is no readable document or the printer cannot be painted on.
bool DrawPdfPages(const QByteArray& pdf, QPrinter& printer);

}  // namespace quill::viewer
