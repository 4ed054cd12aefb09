// Printing: the print dialog's answer, the print transaction and a printout into a PDF file.
#include "BrowserSupport.h"

#include "support/TestSupport.h"
#include "viewer/ui/PrintDialogs.h"
#include "viewer/ui/ViewerRules.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace quill::test {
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

TEST(ViewerPrint, AnAcceptedDialogPrintsThePagePortraitIntoTheChosenPdf) {
    TempDir dir;
    const std::string pdf = dir / "page.pdf";
    ViewedBook book({}, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    ScriptedPrintDialog dialog(pdf);
    bool printed = false;
    QObject::connect(window->WebBrowser1, &QWebEngineView::printFinished, [&](bool ok) { printed = ok; });
    window->SpeedButton5->click();

    const int last = book.History().Count() - 1;
    EXPECT_EQ(book.History().Item(last).Url, "print::webpage");
    EXPECT_TRUE(book.History().HasPending());
    EXPECT_EQ(window->TransTimer->interval(), PrintTimerInterval);
    EXPECT_TRUE(window->TransTimer->isActive());

    ASSERT_TRUE(WaitFor([&] { return printed; }, 60000));
    const std::string bytes = ReadFile(pdf);
    ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
    std::smatch box;
    ASSERT_TRUE(std::regex_search(bytes, box, std::regex(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])")));
    EXPECT_LT(std::stod(box[1]), std::stod(box[2]));  // portrait, whatever the dialog chose
}

}  // namespace
}  // namespace quill::test
