// Printing: the print dialog's answer, the print transaction, a printout into a PDF file read
// back, and the pages a printer that is no file gets.
#include "BrowserSupport.h"

#include "support/TestSupport.h"
#include "viewer/core/ViewerRules.h"
#include "viewer/ui/PdfPrinting.h"
#include "viewer/ui/PrintDialogs.h"

#include <QCoreApplication>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <regex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace quill::viewer::test {
namespace {

// Cancels, or picks a PDF printer in landscape without margins as a user might.
class ScriptedPrintDialog final : public PrintDialogSeam {
public:
    explicit ScriptedPrintDialog(std::optional<std::string> pdfPath) : pdfPath_(std::move(pdfPath)) {
        SetPrintDialogs(this);
    }
    ~ScriptedPrintDialog() override { SetPrintDialogs(nullptr); }

    bool Run(QWidget*, QPrinter& printer) override {
        ++Calls;
        Shown = printer.pageLayout();
        if (!pdfPath_) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(*pdfPath_));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        return true;
    }

    int Calls = 0;
    QPageLayout Shown;

private:
    std::optional<std::string> pdfPath_;
};

const std::vector<std::pair<std::string, std::string>> Pages = {
    {"index.htm", "<html><body><h1>A page to print</h1></body></html>"}};

TEST(ViewerPrint, ACancelledDialogPrintsNothingAndAddsNoTransaction) {
    ViewedBook book({}, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    ScriptedPrintDialog dialog(std::nullopt);
    const int count = book.History().Count();
    window->SpeedButton5->click();
    window->SpeedButton5->click();  // the next Print shows the dialog again
    EXPECT_EQ(dialog.Calls, 2);
    EXPECT_EQ(dialog.Shown.orientation(), QPageLayout::Portrait);
    const QMarginsF margins = dialog.Shown.margins(QPageLayout::Millimeter);
    for (double side : {margins.left(), margins.top(), margins.right(), margins.bottom()})
        EXPECT_NEAR(side, 19.05, 0.01);
    EXPECT_EQ(book.History().Count(), count);
    EXPECT_EQ(window->TransTimer->interval(), TransTimerInterval);
}

// The smallest rectangle holding every dark pixel of image (unpainted pixels are transparent).
QRect DarkArea(const QImage& image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 127 && qGray(pixel) < 128) area |= QRect(x, y, 1, 1);
        }
    return area;
}

// A page of ruled lines, each holding its number.
std::string RuledPage(int lines) {
    std::string page = "<html><head><style>div { border-bottom: 1px solid #888; font: 16px sans-serif; height: 22px; }"
                       "</style></head><body>";
    for (int line = 1; line <= lines; ++line) page += "<div>Line " + std::to_string(line) + " of the ruled page</div>";
    return page + "</body></html>";
}

// The numbers of the lines on every page of a PDF, and every page's text inside its margins.
struct ReadBack {
    std::vector<int> Lines;
    int Pages = 0;
    std::vector<std::string> Problems;
};

ReadBack ReadPrintout(const std::string& path) {
    ReadBack result;
    QPdfDocument document(nullptr);
    if (document.load(QString::fromStdString(path)) != QPdfDocument::Error::None) {
        result.Problems.push_back("not a readable PDF");
        return result;
    }
    result.Pages = document.pageCount();
    const double margin = 19.05 / 25.4 * 72;  // points
    for (int page = 0; page < document.pageCount(); ++page) {
        const QSizeF sheet = document.pagePointSize(page);
        if (sheet.width() >= sheet.height()) result.Problems.push_back("landscape page " + std::to_string(page + 1));
        const QPdfSelection text = document.getAllText(page);
        const QRectF box = text.boundingRectangle();
        const QRectF inside(margin - 0.5, margin - 0.5, sheet.width() - 2 * margin + 1, sheet.height() - 2 * margin + 1);
        if (!inside.contains(box)) result.Problems.push_back("text outside the margins on page " + std::to_string(page + 1));
        const std::string words = text.text().toStdString();
        static const std::regex number(R"(Line (\d+) of the ruled page)");
        for (auto it = std::sregex_iterator(words.begin(), words.end(), number); it != std::sregex_iterator(); ++it)
            result.Lines.push_back(std::stoi((*it)[1]));
    }
    return result;
}

TEST(ViewerPrint, AnAcceptedDialogPrintsEveryLineOnceInsideTheMarginsIntoTheChosenPdf) {
    TempDir dir;
    const std::string pdf = dir / "page.pdf";
    ViewedBook book({}, {{"index.htm", RuledPage(150)}});
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    ScriptedPrintDialog dialog(pdf);
    window->SpeedButton5->click();

    const int last = book.History().Count() - 1;
    EXPECT_EQ(book.History().Item(last).Url, "print::webpage");
    EXPECT_TRUE(book.History().HasPending());
    EXPECT_EQ(window->TransTimer->interval(), PrintTimerInterval);
    EXPECT_TRUE(window->TransTimer->isActive());

    ASSERT_TRUE(WaitFor([&] { return !window->Printing(); }, 60000));
    const ReadBack printout = ReadPrintout(pdf);
    EXPECT_EQ(printout.Problems, std::vector<std::string>{});  // portrait, whatever the dialog chose
    EXPECT_GT(printout.Pages, 1);
    std::vector<int> expected(150);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(printout.Lines, expected);
}

// A printout that cannot be written shows the error box, naming the file and the system's reason,
// and leaves the target as it was: a named pipe (a device would fare alike), a folder, a file in a
// folder that is not there, a file on a full file system where one can be made.
TEST(ViewerPrint, APrintoutThatCannotBeWrittenIsReportedAndTheTargetStays) {
    TempDir dir;
    ViewedBook book({}, {{"index.htm", RuledPage(300)}});
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    ScriptedMessageBoxes messages;
    const auto print = [&](const std::string& target) {
        messages.Clear();
        ScriptedPrintDialog dialog(target);
        window->SpeedButton5->click();
        EXPECT_TRUE(WaitFor([&] { return !window->Printing(); }, 60000));
        return messages.Errors();
    };
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    std::vector<std::pair<std::string, std::string>> cases = {
        {pipe, "It is a named pipe, not a regular file."},
        {dir / "folder", "It is a folder, not a regular file."},
        {dir / "missing/page.pdf", std::strerror(ENOENT)},
    };
    // Where the test may make one, a device node like /dev/null.
    const std::string device = dir / "null";
    const bool withDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (withDevice) cases.push_back({device, "It is a device, not a regular file."});
    for (const auto& [target, reason] : cases) {
        SCOPED_TRACE(target);
        const QStringList errors = print(target);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QString::fromStdString(reason))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromStdString(target)) ||
                    errors[0].contains(QString::fromStdString(std::filesystem::path(target).parent_path())))
            << errors[0].toStdString();
    }
    struct stat info {};
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    if (withDevice) {
        ASSERT_EQ(::lstat(device.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), withDevice ? 3 : 2)
        << "nothing left beside them";

    // A full file system, where the test may mount one: the old printout stays, nothing is left.
    const std::string small = dir / "small";
    std::filesystem::create_directory(small);
    if (::mount("quill-print-test", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) return;
    struct Unmount {
        std::string Path;
        ~Unmount() { ::umount2(Path.c_str(), MNT_DETACH); }
    } unmount{small};
    WriteFile(small + "/page.pdf", "the previous printout");
    WriteFile(small + "/filler", std::string(56 * 1024, 'x'));  // one page of 4 KiB left
    const QStringList errors = print(small + "/page.pdf");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QString::fromStdString("\"" + small + "/page.pdf\""))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(std::strerror(ENOSPC))) << errors[0].toStdString();
    EXPECT_EQ(ReadFile(small + "/page.pdf"), "the previous printout");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(small), {}), 2) << "nothing left beside them";
}

// Closing the window while its printout is made hides it at once and deletes it only afterwards.
TEST(ViewerPrint, AWindowClosedDuringItsPrintoutGoesWhenTheFileIsWritten) {
    TempDir dir;
    const std::string pdf = dir / "page.pdf";
    ViewedBook book({}, {{"index.htm", RuledPage(40)}});
    QPointer<TForm1> window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    ScriptedPrintDialog dialog(pdf);
    window->SpeedButton5->click();
    ASSERT_TRUE(window->Printing());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(WaitFor([&] { return window.isNull(); }, 60000));
    EXPECT_EQ(ReadPrintout(pdf).Lines.size(), 40u);
}

// A printer that is no file gets each page as a picture over its whole sheet; the margins
// are already in the page.
TEST(ViewerPrint, APrinterGetsEveryPageOverItsWholeSheet) {
    TempDir dir;
    // A PDF of two pages with a black box filling each page's content area, as the engine lays it out.
    QPrinter source;
    source.setOutputFormat(QPrinter::PdfFormat);
    source.setOutputFileName(QString::fromStdString(dir / "source.pdf"));
    ApplyViewerPageLayout(source);
    {
        QPainter painter(&source);
        for (int page = 0; page < 2; ++page) {
            if (page > 0) source.newPage();
            painter.fillRect(QRectF(QPointF(0, 0), source.pageRect(QPrinter::DevicePixel).size()), Qt::black);
        }
    }
    const QByteArray bytes = QByteArray::fromStdString(ReadFile(dir / "source.pdf"));

    QPrinter printer;
    printer.setResolution(72);
    printer.setOutputFormat(QPrinter::PdfFormat);  // stands in for a printer: Qt's own writer draws the pictures
    printer.setOutputFileName(QString::fromStdString(dir / "printed.pdf"));
    ApplyViewerPageLayout(printer);
    ASSERT_TRUE(DrawPdfPages(bytes, printer));
    EXPECT_FALSE(DrawPdfPages(QByteArray("not a pdf"), printer));

    QPdfDocument printed(nullptr);
    ASSERT_EQ(printed.load(QString::fromStdString(dir / "printed.pdf")), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        const QSizeF sheet = printed.pagePointSize(page);
        const QImage image = printed.render(page, sheet.toSize());
        // The black box stands where it stood in the source: 54 points in from every edge.
        const QRect dark = DarkArea(image);
        EXPECT_NEAR(dark.left(), 54, 2) << page;
        EXPECT_NEAR(dark.top(), 54, 2) << page;
        EXPECT_NEAR(image.width() - 1 - dark.right(), 54, 2) << page;
        EXPECT_NEAR(image.height() - 1 - dark.bottom(), 54, 2) << page;
    }
}

}  // namespace
}  // namespace quill::viewer::test
