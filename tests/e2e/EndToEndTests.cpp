// The deliverables together: the builder window, driven offscreen through its handlers and
// seams, lists a folder of pages, sets the options and builds an ebook and a rebranding tool
// from the programs in the output folder; the ebook then runs as its own program on the X
// display, and the tool brands it through its own window.

#include "BuilderWindowTest.h"
#include "E2eSupport.h"

#include "package/IniText.h"
#include "support/LoopbackSockets.h"
#include "support/ProcessRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace quill {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

// Tests below index into the archive by position, so these fixture pages fix the entry order they
// expect.
const std::string SiteDir = std::string(QUILL_FIXTURES_DIR) + "/e2e/site";
// The same text is typed into the builder and passed to the tool driver, and it must not appear in
// the tool's settings.
const std::string ToolPassword = "reseller's secret";
const QRgb PageColour = qRgb(0x12, 0xa0, 0x61);  // the start page's background (style.css)
// Every wait below gets its own 90 seconds, so a test may wait several times that in all.
constexpr int StartWaitMs = 90000;

std::string ReadAll(const std::string& path) { return test::ReadFile(path); }

// SetUp builds a fresh ebook and tool in the test's own temporary folder before every test.
class EndToEnd : public BuilderWindowTest {
protected:
    void SetUp() override {
        BuilderWindowTest::SetUp();
        // A fatal failure in the base SetUp, such as a program missing from the output folder,
        // skips the build.
        if (!HasFatalFailure()) BuildBoth();
    }

    // Everything an author does, through the window's controls.
    void BuildBoth() {
        ListFolder(SiteDir);
        const QList<QListWidgetItem*> start =
            form->Files.TeListBox1->findItems(QStringLiteral("index.htm"), Qt::MatchExactly);
        // Exactly one list item may be the start page.
        ASSERT_EQ(start.size(), 1);
        form->Files.TeListBox1->setCurrentItem(start[0]);
        form->Files.tefxButton2->click();  // "Assign start page"

        form->Options.eBookTitle->setText(QStringLiteral("ACME Handbook"));
        form->Options.xwsize->setText(QStringLiteral("800"));
        form->Options.ywsize->setText(QStringLiteral("600"));
        form->Options.TeCheckBox2->click();  // resizable
        form->Toolbar.ebSearch->setText(QStringLiteral("Find"));
        form->Toolbar.TeCheckBox8->click();  // no Stop button
        form->Bookmarks.TeLabeledEdit3->setText(QStringLiteral("First chapter"));
        // The page is named with a backslash, as the archive names its entries.
        form->Bookmarks.TeComboBox1->setEditText(QStringLiteral("chapters\\one.htm"));
        form->Bookmarks.tefxButton6->click();  // "Add Bookmark"
        form->Branding.TeLabeledEdit4->setText(QStringLiteral("00E2E00E2E00E2E0"));
        form->Branding.tefxButton10->click();  // the number joins the tool's list
        form->Branding.TeLabeledEdit5->setText(QStringLiteral("ACME"));
        form->Branding.tefxButton13->click();  // "Add tag"
        form->Branding.TeLabeledEdit6->setText(QString::fromStdString(ToolPassword));
        form->Default1Click();
        // Both files must exist, and no message box may have shown, or the build asserts.
        BuildEbookAndTool(Ebook(), Tool());
    }

    std::string Ebook() const { return dir / "ACME Handbook.exe"; }
    std::string Tool() const { return dir / "acme-orvane.exe"; }
};

TEST_F(EndToEnd, TheBuiltFilesAreTheHeadsFollowedByTheirArchives) {
    const std::string stub = ReadAll(BinDir + "/foliostub.exe");
    const std::string ebook = ReadAll(Ebook());
    // The ebook is the stub, byte for byte, followed by an archive of its own.
    ASSERT_GT(ebook.size(), stub.size());
    EXPECT_TRUE(ebook.compare(0, stub.size(), stub) == 0) << "the stub, byte for byte";
    const TRes_invoker archive = test::ArchiveBehind(ebook, stub.size());
    // Position 0 holds the settings, position 1 the DLL and positions 2 to 5 the site's files; the
    // indexes used below follow this order.
    EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"config.ini", "folioview.dll", "chapters\\one.htm",
                                                             "img\\dot.gif", "index.htm", "style.css"}));
    EXPECT_TRUE(test::ExtractBytes(archive, 1) == ReadAll(BinDir + "/folioview.dll"));
    EXPECT_EQ(test::ExtractBytes(archive, 4), ReadAll(SiteDir + "/index.htm"));
    const MemIniFile settings = MemIniFile::Parse(test::ExtractBytes(archive, 0));
    EXPECT_EQ(settings.ReadString("params", "start", ""), "index.htm");
    EXPECT_EQ(settings.ReadString("params", "title", ""), "ACME Handbook");
    EXPECT_EQ(settings.ReadString("params", "Resolution", ""), "800x600");
    EXPECT_EQ(settings.ReadString("bookmarks", "First chapter", ""), "chapters\\one.htm");
    EXPECT_TRUE(settings.ValueExists("toolbar", "tbSearch"));
    EXPECT_FALSE(settings.ValueExists("toolbar", "tbStop"));
    EXPECT_EQ(settings.ReadString("compress", "level", ""), "Default compression");
    // The built ebook must carry the owner's execute bit.
    EXPECT_NE(fs::status(Ebook()).permissions() & fs::perms::owner_exec, fs::perms::none);

    const std::string head = ReadAll(BinDir + "/orvane.exe");
    const std::string tool = ReadAll(Tool());
    EXPECT_TRUE(tool.compare(0, head.size(), head) == 0);
    const TRes_invoker toolArchive = test::ArchiveBehind(tool, head.size());
    // The tool's archive holds only its settings.
    EXPECT_EQ(EntryNames(toolArchive), std::vector<std::string>{"config.ini"});
    const std::string toolSettings = test::ExtractBytes(toolArchive, 0);
    // The password may show only as a verifier, never as clear text.
    EXPECT_EQ(toolSettings.find(ToolPassword), std::string::npos) << "no clear password in a distributed file";
}

TEST_F(EndToEnd, TheEbookRunsAsItsOwnProgramAndShowsItsStartPage) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs the X display of scripts/test";
    const std::string shot = dir / "screen.png";
    // A baseline under 1000 matching pixels means the later count of more than 100000 can only
    // come from the ebook.
    ASSERT_LT(PixelsOnScreen(PageColour, shot), 1000) << "the display shows the page before the ebook runs";

    form->Frame.TeSpeedButton1->click();  // "Launch created eBook"
    // While the ebook runs, the builder's tabs are disabled and the label explains why.
    EXPECT_FALSE(form->Frame.TePageControl1->isEnabled());
    EXPECT_EQ(form->Frame.TeLabel2->text(), QStringLiteral("Quillbind is being blocked while eBook is running"));
    pid_t ebook = 0;
    // qWaitFor polls the lambda, which stores the pid as it finds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (ebook = ChildRunning(Ebook())) != 0; }, StartWaitMs))
        << "the ebook is not a program the builder started";

    // Its page server: the first port from 5055 that no other program holds.
    int port = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Unlike PageServerPort, this keeps the last answering port of the pass.
            for (int listening : ListeningPorts(ebook))
                if (listening >= 5055 && test::ViewerAnswers(listening)) port = listening;
            return port != 0;
        },
        StartWaitMs))
        << "the ebook's page server never answered";
    int shown = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = PixelsOnScreen(PageColour, shot);
            // An 800x600 window holds 480000 pixels, so the page colour must fill about a fifth of
            // it.
            return shown > 100000;
        },
        StartWaitMs))
        << "pixels of the start page on the display: " << shown;
    EXPECT_TRUE(form->EbookRunning());

    // The reader closes the ebook; the builder's tabs come back.
    ASSERT_EQ(::kill(ebook, SIGTERM), 0);
    // Once the builder notices the ebook has ended, it enables its tabs and the launch button
    // again and clears the label.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->EbookRunning(); }, StartWaitMs));
    EXPECT_TRUE(form->Frame.TePageControl1->isEnabled());
    EXPECT_TRUE(form->Frame.TeSpeedButton1->isEnabled());
    EXPECT_TRUE(form->Frame.TeLabel2->text().isEmpty());
}

TEST_F(EndToEnd, TheToolBrandsTheEbookThroughItsWindow) {
    const std::string branded = dir / "branded.exe";
    // The driver works the tool's window offscreen: the tool, its password, the ebook to brand,
    // the output, then the tag "ACME" to be replaced by "Reseller Ltd".
    const test::ProcessResult run = test::RunProcess(
        {std::string(E2E_TOOL_DRIVER), Tool(), ToolPassword, Ebook(), branded, "ACME", "Reseller Ltd"},
        {"QT_QPA_PLATFORM=offscreen"}, std::chrono::seconds(120));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::string stub = ReadAll(BinDir + "/foliostub.exe");
    const std::string original = ReadAll(Ebook());
    const std::string file = ReadAll(branded);
    EXPECT_TRUE(file.compare(0, stub.size(), stub) == 0);
    const TRes_invoker before = test::ArchiveBehind(original, stub.size());
    const TRes_invoker after = test::ArchiveBehind(file, stub.size());
    // Branding changes page text but not which entries there are or their order.
    ASSERT_EQ(EntryNames(after), EntryNames(before));
    // The settings and the DLL must come through unchanged.
    EXPECT_EQ(test::ExtractBytes(after, 0), test::ExtractBytes(before, 0));
    EXPECT_TRUE(test::ExtractBytes(after, 1) == test::ExtractBytes(before, 1));
    // The chapter's tag is replaced in its text, both plain and in bold.
    EXPECT_EQ(test::ExtractBytes(after, 2), "<html>\n<head><title>Chapter one</title><link rel=\"stylesheet\" href=\"../style.css\"></head>\n"
                                 "<body><p>Reseller Ltd tools, made by <b>Reseller Ltd</b>.</p></body>\n</html>\n");
    EXPECT_EQ(test::ExtractBytes(after, 3), ReadAll(SiteDir + "/img/dot.gif")) << "binary pages stay as they are";
    const std::string index = test::ExtractBytes(after, 4);
    // The heading's text is rebranded while the alt attribute keeps "ACME".
    EXPECT_NE(index.find("<h1>Reseller Ltd Handbook</h1>"), std::string::npos) << index;
    EXPECT_NE(index.find("alt=\"ACME\""), std::string::npos) << "text inside tags stays";
}

}  // namespace
}  // namespace quill
