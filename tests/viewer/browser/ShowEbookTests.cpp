// ShowEbook in this process: it runs until the last window closes, whatever else happens.
#include "BrowserSupport.h"

#include "support/TestSupport.h"
#include "viewer/ShowEbookApi.h"
#include "viewer/ui/PrintDialogs.h"
#include "viewer/ui/ViewerGlobals.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <mutex>

namespace quill::viewer::test {
namespace {

// The one page each book here holds; its title "Start" is what the status panel shows once it has
// loaded.
const std::vector<std::pair<std::string, std::string>> Pages = {
    {"index.htm", "<html><head><title>Start</title></head><body>start page</body></html>"}};

// Qt's warnings while a test runs.
class CapturedWarnings {
public:
    // Qt takes a plain function pointer, so the handler lambda cannot capture this and reaches the
    // object through the static slot instead.
    CapturedWarnings() {
        Instance() = this;
        // Debug and info messages are dropped, and every other kind is appended to Texts. The
        // previous handler is kept so that the destructor can put it back.
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg) Instance()->Texts << text;
        });
    }
    // The handler is restored before the slot is cleared, so that no message arrives while
    // Instance() is null.
    ~CapturedWarnings() {
        qInstallMessageHandler(previous_);
        Instance() = nullptr;
    }
    QStringList Texts;

private:
    // One function-local slot is shared by every object. A second live CapturedWarnings would take
    // it over, and the first one's destructor would then clear it.
    static CapturedWarnings*& Instance() {
        static CapturedWarnings* instance = nullptr;
        return instance;
    }
    QtMessageHandler previous_;
};

// Runs body inside ShowEbook's loop once the first window shows its page, then closes
// whatever windows are left so that ShowEbook can end even when body failed.
void ShowEbookWhile(const std::string& archive, const std::function<void()>& body) {
    // ShowEbook blocks in its event loop, so this zero-delay call runs inside that loop while
    // archive and body are still alive.
    QTimer::singleShot(0, [&] {
        if (FirstViewerWindow && WaitFirstPage(FirstViewerWindow, "index.htm")) body();
        else ADD_FAILURE() << "the first window did not show its page";
        // The loop runs over a copy, because each close removes the window from ViewerWindows and
        // the last close resets the list to null.
        if (ViewerWindows)
            for (TForm1* window : QList<TForm1*>(*ViewerWindows)) window->close();
    });
    ShowEbook(archive.data(), 0);
}

TEST(ShowEbook, RunsUntilTheLastWindowClosesAndAQuitRequestEndsNothing) {
    CapturedWarnings warnings;
    const std::string archive = BookArchive({}, Pages);
    ShowEbookWhile(archive, [] {
        TForm1* first = FirstViewerWindow;
        // New window appends a second window to ViewerWindows, so at(1) is the new one.
        first->Newwindow1->trigger();
        ASSERT_EQ(ViewerWindows->size(), 2);
        TForm1* second = ViewerWindows->at(1);

        // Both a posted Quit event and quit() are tried; neither may end the run while a window is
        // still open.
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        QCoreApplication::quit();
        // The QPointer turns null only when the window object is deleted, so the wait shows that
        // close destroyed the window rather than hiding it.
        QPointer<TForm1> closed = first;
        first->close();
        EXPECT_TRUE(WaitFor([&] { return closed.isNull(); }, 3000));
        ASSERT_NE(ViewerWindows, nullptr);
        EXPECT_EQ(ViewerWindows->size(), 1);
        EXPECT_TRUE(second->isVisible());
        // SpeedButton7 is the About button; the remaining window must still load the generated
        // about page.
        EXPECT_TRUE(LoadsAfter(second, [&] { second->SpeedButton7->click(); }, "navigation_bar/about.h"));
        second->close();
        // Closing the last window resets the window list at once, before the loop has ended.
        EXPECT_EQ(ViewerWindows, nullptr);
    });
    // Once ShowEbook returns, the manager and first-window globals are cleared as well.
    EXPECT_EQ(ViewerWindows, nullptr);
    EXPECT_EQ(EbookManager, nullptr);
    EXPECT_EQ(FirstViewerWindow, nullptr);
    // Every page went before the profile it belonged to.
    EXPECT_TRUE(warnings.Texts.filter("not deleted").isEmpty()) << warnings.Texts.join("\n").toStdString();
}

TEST(ShowEbook, AManagerErrorLeavesItAndALaterCallRunsAnew) {
    // config.ini is stored raw rather than deflated, so reading the settings fails with an
    // exception out of ShowEbook itself.
    const std::string damaged = BuildRawArchive({{"config.ini", "not zlib"}, {"folioview.dll", Deflate("x")}});
    EXPECT_ANY_THROW(ShowEbook(damaged.data(), 0));
    EXPECT_EQ(EbookManager, nullptr);
    EXPECT_EQ(ViewerWindows, nullptr);
    // Settings past their bound: no window opens.
    const std::string oversized =
        BuildRawArchive({{"config.ini", DeflateBomb(MaxSettingsTextSize + 1)}, {"folioview.dll", Deflate("x")}});
    // Settings that inflate to one byte past MaxSettingsTextSize raise SettingsTooLargeError
    // before any window is shown.
    EXPECT_THROW(ShowEbook(oversized.data(), 0), SettingsTooLargeError);
    EXPECT_EQ(EbookManager, nullptr);
    EXPECT_EQ(ViewerWindows, nullptr);
    for (const QWidget* window : QApplication::topLevelWidgets()) EXPECT_FALSE(window->isVisible());

    // Two runs in a row after the failures, each with its own title, show that every call starts
    // from cleared globals and reads its own archive.
    for (const char* title : {"First run", "Second run"}) {
        BookSettings settings;
        settings.Title = title;
        const std::string archive = BookArchive(settings, Pages);
        bool ran = false;
        ShowEbookWhile(archive, [&] {
            ran = true;
            EXPECT_EQ(FirstViewerWindow->windowTitle(), title);
            EXPECT_EQ(FirstViewerWindow->StPanel1->text(), "Start");
        });
        EXPECT_TRUE(ran) << title;
        EXPECT_EQ(EbookManager, nullptr);
    }
}

// Picks a PDF printer.
class PdfPrintDialog final : public PrintDialogSeam {
public:
    // Installs itself as the print dialog seam for its lifetime; Run accepts at once and points
    // the printer at a PDF file at path.
    explicit PdfPrintDialog(std::string path) : path_(std::move(path)) { SetPrintDialogs(this); }
    ~PdfPrintDialog() override { SetPrintDialogs(nullptr); }
    bool Run(QWidget*, QPrinter& printer) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path_));
        return true;
    }

private:
    std::string path_;
};

TEST(ShowEbook, ClosingTheLastWindowDuringAPrintoutLetsThePrintoutEndFirst) {
    CapturedWarnings warnings;
    TempDir dir;
    // Declared after dir and before the run, so the seam is in place for the whole run and the
    // file lands inside dir.
    PdfPrintDialog dialog(dir / "page.pdf");
    const std::string archive = BookArchive({}, Pages);
    ShowEbookWhile(archive, [] {
        // SpeedButton5 is Print. Closing the only window straight after it begins ShowEbook's end
        // while the printout is still under way.
        FirstViewerWindow->SpeedButton5->click();
        FirstViewerWindow->close();
    });
    // rfind at position 0 checks only the start, so the file must begin with the PDF header,
    // written before ShowEbook returned.
    EXPECT_EQ(ReadFile(dir / "page.pdf").rfind("%PDF", 0), 0u);
    EXPECT_TRUE(warnings.Texts.filter("not deleted").isEmpty()) << warnings.Texts.join("\n").toStdString();
}

}  // namespace
}  // namespace quill::viewer::test
