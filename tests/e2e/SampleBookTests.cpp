// The sample book from start to end, as the README walks a newcomer through it: the builder
// window lists the sample folder, opens the sample project beside it and builds the book and
// its rebranding tool; the book runs as its own program and, once the reader has logged in,
// shows its start page; the tool brands the book through its window, and the branded copy
// runs too. The programs run on an X display of the test's own, where the login is typed.

#include "BuilderWindowTest.h"
#include "E2eSupport.h"

#include "builder/core/Process.h"
#include "package/IniText.h"
#include "package/PageText.h"
#include "support/ProcessRunner.h"

#include <QAction>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

namespace quill {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

const fs::path SourceDir = fs::path(QUILL_FIXTURES_DIR).parent_path().parent_path();
const std::string SampleDir = (SourceDir / "examples/sample-book").string();
const std::string SampleProject = (SourceDir / "examples/sample-book.qbp").string();
// What the README tells the reader and the reseller.
const std::string Reader = "reader";
const std::string ReaderPassword = "tour";
const std::string ToolPassword = "press";
const QRgb PaperColour = qRgb(0xF7, 0xF1, 0xE3);  // the pages' background (style.css)
constexpr int StartWaitMs = 90000;
constexpr int PageShownPixels = 100000;

std::vector<std::string> ListItems(const QListWidget& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.count(); ++i) items.push_back(ToAnsi(list.item(i)->text()));
    return items;
}

bool IsPage(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".htm") == 0; }

class SampleBook : public BuilderWindowTest {
protected:
    void SetUp() override {
        BuilderWindowTest::SetUp();
        if (!HasFatalFailure()) BuildFromSample();
    }
    void TearDown() override {
        BuilderWindowTest::TearDown();  // ends a book still running, before its display goes
        display.reset();
    }

    // The README's walkthrough: list the folder, open the project, build book and tool.
    void BuildFromSample() {
        ListFolder(SampleDir);
        const std::vector<std::string> scanned = ListItems(*form->Files.TeListBox1);
        const std::uint32_t scannedSize = form->ListedSize;
        ASSERT_FALSE(scanned.empty());

        dialogs.answers = {FromAnsi(SampleProject)};
        form->Menus.Openconfiguration1->trigger();  // File/"Open"
        ASSERT_TRUE(messages.shown.isEmpty()) << messages.shown.join(QStringLiteral("\n")).toStdString();
        // The project lies beside its folder and names it relative to itself; it lists every
        // file of the folder, and its total is the folder's.
        EXPECT_EQ(ToAnsi(form->Files.Label2->text()), SampleDir);
        pages = ListItems(*form->Files.TeListBox1);
        EXPECT_EQ(std::set<std::string>(pages.begin(), pages.end()), std::set<std::string>(scanned.begin(), scanned.end()));
        EXPECT_EQ(form->ListedSize, scannedSize) << "the project's total size is out of step with the folder";
        for (const std::string& path : form->FilePaths) EXPECT_TRUE(fs::exists(path)) << path;
        BuildEbookAndTool(Ebook(), Tool());
    }

    std::string Ebook() const { return dir / "tour.exe"; }
    std::string Tool() const { return dir / "tour-orvane.exe"; }

    // Waits for the book started from program to serve its pages, logs in as the reader and
    // waits for its start page on the display.
    void ExpectStartPageAfterLogin(const std::string& program) {
        const std::string shot = dir / "screen.png";
        ASSERT_LT(PixelsOnScreen(PaperColour, shot), 1000) << "the display shows a page before the book runs";
        pid_t book = 0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (book = ChildRunning(program)) != 0; }, StartWaitMs))
            << program << " is not running";
        int port = 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (port = PageServerPort(book)) != 0; }, StartWaitMs))
            << "the book's page server never answered";

        const std::string login = LogIn(Reader, ReaderPassword);
        ASSERT_TRUE(login.empty()) << login;
        int shown = 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (shown = PixelsOnScreen(PaperColour, shot)) > PageShownPixels; },
                                    StartWaitMs))
            << "pixels of the start page on the display: " << shown;
    }

    std::vector<std::string> pages;  // the project's page list
    std::optional<PrivateDisplay> display;
};

TEST_F(SampleBook, TheProjectBuildsTheBookAndToolFromTheSampleFolder) {
    const std::string stub = test::ReadFile(BinDir + "/foliostub.exe");
    const std::string ebook = test::ReadFile(Ebook());
    ASSERT_TRUE(ebook.compare(0, stub.size(), stub) == 0);
    const TRes_invoker archive = test::ArchiveBehind(ebook, stub.size());
    std::vector<std::string> expected = {"config.ini", "folioview.dll"};
    expected.insert(expected.end(), pages.begin(), pages.end());
    ASSERT_EQ(EntryNames(archive), expected);
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(test::ExtractBytes(archive, static_cast<std::int32_t>(i + 2)) == test::ReadFile(form->FilePaths[i])) << pages[i];
    for (const char* page : {"q+a.htm", "world.htm", "extras\\print.htm", "pictures\\quill.png"})
        EXPECT_NE(std::find(pages.begin(), pages.end(), page), pages.end()) << page;

    const MemIniFile settings = MemIniFile::Parse(test::ExtractBytes(archive, 0));
    EXPECT_EQ(settings.ReadString("params", "title", ""), "A Short Tour of Quillbind");
    EXPECT_EQ(settings.ReadString("params", "start", ""), "index.htm");
    EXPECT_EQ(settings.ReadString("bookmarks", "Questions + answers", ""), "q+a.htm");
    EXPECT_EQ(settings.ReadString("toolbar", "eRegister", ""), "Contents");
    EXPECT_FALSE(settings.ValueExists("toolbar", "tbStop"));
    EXPECT_EQ(settings.ReadString("users", Reader, "").rfind("pbkdf2-sha256$", 0), 0u) << "no clear password";
    EXPECT_NE(settings.ReadBytes("params", "about").find("http://ebook.local/pictures/quill.png"), std::string::npos)
        << "the about text points at the book's picture through the host token";

    const std::string head = test::ReadFile(BinDir + "/orvane.exe");
    const std::string tool = test::ReadFile(Tool());
    const MemIniFile toolSettings = MemIniFile::Parse(test::ExtractBytes(test::ArchiveBehind(tool, head.size()), 0));
    EXPECT_EQ(toolSettings.ReadTextList("brander", "tags"),
              (std::vector<std::string>{"Sample Press", "www.sample-press.example"}));
    EXPECT_EQ(toolSettings.ReadTextList("brander", "numbers"),
              std::vector<std::string>{settings.ReadString("params", "BrandID", "")});
}

TEST_F(SampleBook, TheBookRunsAndShowsItsStartPageToTheReader) {
    display.emplace();
    form->Frame.TeSpeedButton1->click();  // "Launch created eBook"
    ExpectStartPageAfterLogin(Ebook());

    const pid_t book = ChildRunning(Ebook());
    ASSERT_NE(book, 0);
    ASSERT_EQ(::kill(book, SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->EbookRunning(); }, StartWaitMs));
    EXPECT_TRUE(form->Frame.TePageControl1->isEnabled());
}

TEST_F(SampleBook, TheToolBrandsTheBookAndTheBrandedCopyRuns) {
    const std::string branded = dir / "tour-branded.exe";
    const test::ProcessResult run =
        test::RunProcess({std::string(E2E_TOOL_DRIVER), Tool(), ToolPassword, Ebook(), branded, "Sample Press",
                          "Reseller Ltd", "www.sample-press.example", "www.reseller.example"},
                         {"QT_QPA_PLATFORM=offscreen"}, std::chrono::seconds(120));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::size_t stubSize = test::ReadFile(BinDir + "/foliostub.exe").size();
    const std::string original = test::ReadFile(Ebook());
    const std::string file = test::ReadFile(branded);
    const TRes_invoker before = test::ArchiveBehind(original, stubSize);
    const TRes_invoker after = test::ArchiveBehind(file, stubSize);
    ASSERT_EQ(EntryNames(after), EntryNames(before));
    EXPECT_EQ(test::ExtractBytes(after, 0), test::ExtractBytes(before, 0)) << "the settings stay as built";
    for (std::int32_t i = 2; i < after.EntryCount(); ++i) {
        const std::string name = EntryName(after.GetEntry(i));
        SCOPED_TRACE(name);
        const std::string page = test::ExtractBytes(after, i);
        if (!IsPage(name)) {
            EXPECT_TRUE(page == test::ExtractBytes(before, i)) << "only pages hold the tags";
            continue;
        }
        EXPECT_EQ(CountOccurrences(page, "Sample Press", true), 0);
        EXPECT_EQ(CountOccurrences(page, "sample-press", true), 0);
        EXPECT_NE(page.find("Published by Reseller Ltd &middot; www.reseller.example"), std::string::npos);
    }
    const std::string index = test::ExtractBytes(after, 2);
    EXPECT_NE(index.find("alt=\"A Short Tour of Quillbind, from Sample Press\""), std::string::npos)
        << "text inside tags stays";

    display.emplace();
    builder::TProcess copy;
    copy.SetAppName(branded);
    copy.SetWaitOptions({builder::TProcessOption::poNoteExit, builder::TProcessOption::poForceExit});
    copy.Run();
    ExpectStartPageAfterLogin(branded);
    copy.StopWaiting();  // ends the branded copy
}

}  // namespace
}  // namespace quill
