/*
 * Tests the project menu handlers of the builder form: Save then Open gives the window back, New
 * loads default.qbp from the builder folder, a bad or missing project leaves the window unchanged,
 * and a project's maximized flag reaches the size edits. The window's state is compared through
 * ReadWindowState and FilePaths. File dialogs are scripted: each handler takes the next queued
 * answer as its path.
 */
#include "BuildTestSupport.h"

#include "builder/core/ProjectFile.h"
#include "package/IniText.h"
#include "package/OutputFile.h"
#include "package/ValueCodec.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace quill::builder {
namespace {

using test::BuildFixture;

class ProjectHandlers : public BuildFixture {
protected:
    // Sets something other than a new window's value in every tab, through the controls.
    void FillEveryTab() {
        // Each control is set through its widget or setter so that the result differs from both a
        // new window and the shipped default project.
        form->Options.eBookTitle->setText(QStringLiteral("Round Trip"));
        form->Options.TeMemo1->setPlainText(QStringLiteral("Line one\nLine two"));
        form->Options.xwsize->setText(QStringLiteral("1024"));
        form->Options.ywsize->setText(QStringLiteral("700"));
        form->Options.TeCheckBox2->click();
        form->Options.TeCheckBox3->click();
        form->SetEbookIcon(test::PictureFile("ICO", 32, qRgb(0, 90, 200)));
        // Row 1 of the file list becomes the start page; the saved project is checked below to
        // hold it as img\\logo.gif.
        form->Files.TeListBox1->setCurrentRow(1);
        form->Files.tefxButton2->click();  // "Assign start page"
        // Items take the "name->value" form, and a value may itself contain '='.
        form->SetUserItems({"bob->pw", "alice->a=b"});
        form->SetBookmarkItems({"Home->index.htm"});
        // Unticking Stop means the saved toolbar section must leave out tbStop.
        form->Toolbar.TeCheckBox8->click();  // Stop off
        form->Toolbar.ebBack->setText(QStringLiteral("Go back"));
        form->SetToolGlyph(0, test::PictureFile("BMP", 25, qRgb(200, 0, 0)));
        form->Branding.TeLabeledEdit4->setText(QStringLiteral("00AA11BB22CC33DD"));
        form->SetNumberItems({"00AA11BB22CC33DD", "0123456789ABCDEF"});
        form->SetTagItems({"Acme"});
        form->Branding.TeLabeledEdit6->setText(QStringLiteral("tool pw"));
        form->Branding.TeCheckBox12->click();
        form->Fastest1Click();
    }
    void Open(const std::string& path) {
        // The path is queued before the menu is triggered, because the action asks the dialog for
        // its path during the trigger.
        dialogs.answers.push_back(FromAnsi(path));
        form->Menus.Openconfiguration1->trigger();
    }
};

TEST_F(ProjectHandlers, SaveThenOpenGivesEveryTabBack) {
    FillEveryTab();
    const BuilderState saved = form->ReadWindowState();
    const std::vector<std::string> savedPaths = form->FilePaths;
    // Both the state and the file paths are copied before saving, so the reopened window can be
    // compared against them.
    const std::string path = dir / "book.qbp";
    dialogs.answers.push_back(FromAnsi(path));
    form->Menus.Saveconfiguration1->trigger();

    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialogs.requests[0].title, QStringLiteral("Save config"));
    EXPECT_EQ(dialogs.requests[0].filter, QStringLiteral("Quillbind data|*.qbp"));
    EXPECT_EQ(dialogs.requests[0].defaultSuffix, QStringLiteral("qbp"));
    // The Save dialog is asked not to confirm an overwrite.
    EXPECT_FALSE(dialogs.requests[0].confirmOverwrite);
    EXPECT_EQ(FileModeOf(path), 0600u);
    const MemIniFile written = MemIniFile::Parse(test::ReadFile(path));
    EXPECT_EQ(written.ReadString("params", "title", ""), "Round Trip");
    EXPECT_EQ(written.ReadString("params", "start", ""), "img\\logo.gif");
    // The brander password is written as typed.
    EXPECT_EQ(written.ReadString("brander", "password", ""), "tool pw") << "a project keeps what was typed";
    EXPECT_FALSE(written.ValueExists("toolbar", "tbStop"));

    form->BuilderFolder = QUILL_BIN_DIR;
    form->Menus.New1->trigger();  // the shipped default project
    // The shipped default must differ from the saved state, or the comparison after Open would
    // prove nothing.
    ASSERT_NE(form->ReadWindowState(), saved);
    Open(path);

    EXPECT_EQ(dialogs.requests.back().title, QStringLiteral("Open config"));
    EXPECT_EQ(dialogs.requests.back().kind, FileDialogRequest::Kind::Open);
    EXPECT_TRUE(form->ReadWindowState() == saved);
    EXPECT_EQ(form->FilePaths, savedPaths);
    QStringList combo;
    for (int i = 0; i < form->Bookmarks.TeComboBox1->count(); ++i) combo << form->Bookmarks.TeComboBox1->itemText(i);
    // The bookmark combo is refilled from the reopened project's page list.
    EXPECT_EQ(combo, (QStringList{"index.htm", "img\\logo.gif"}));
    EXPECT_EQ(form->Options.TeMemo1->toPlainText(), QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(form->Toolbar.tbBack->text(), QStringLiteral("Go back"));
    EXPECT_FALSE(form->Toolbar.TeCheckBox8->isChecked());
    EXPECT_FALSE(form->Toolbar.tbStop->isEnabled());
    // The saved project was not maximized, so loading it leaves the size edits enabled.
    EXPECT_TRUE(form->Options.xwsize->isEnabled());
}

TEST_F(ProjectHandlers, NewLoadsTheDefaultProjectBesideTheBuilder) {
    FillEveryTab();
    const BuilderState filled = form->ReadWindowState();
    // The folder has no default.qbp, so New changes nothing.
    form->Menus.New1->trigger();  // the test's builder folder has no default.qbp
    EXPECT_TRUE(form->ReadWindowState() == filled);

    form->BuilderFolder = QUILL_BIN_DIR;
    form->Menus.New1->trigger();
    // A separate new form provides the reference state of a new window.
    BuilderState fresh = TBuilderForm().ReadWindowState();
    // BrandID is cleared in the reference because a new window shows the machine's number while
    // the default project has none.
    fresh.BrandID.clear();  // a new window shows the machine's number, the default project none
    EXPECT_TRUE(form->ReadWindowState() == fresh);
    EXPECT_TRUE(form->FilePaths.empty());
    EXPECT_EQ(form->Bookmarks.TeComboBox1->count(), 0);
    EXPECT_EQ(form->Files.Label7->text(), QStringLiteral("Total size: 0 bytes"));
}

// A new book's output dialogs suggest nothing of the previous book; "Launch created eBook"
// still starts the ebook last built.
TEST_F(ProjectHandlers, NewStartsTheOutputDialogsEmpty) {
    // These builds record the last output paths, which are what the output dialogs suggest next.
    CreateEbook(Out());
    CreateTool(Out("tool.exe"));
    const auto suggested = [this] {
        dialogs.requests.clear();
        // The two calls each ask the dialog for a path, so requests 0 and 1 are the ebook request
        // and the tool request.
        CreateEbook({});
        CreateTool({});
        return std::vector<QString>{dialogs.requests.at(0).initialPath, dialogs.requests.at(1).initialPath};
    };
    form->Menus.New1->trigger();  // no default.qbp: nothing changes
    EXPECT_EQ(suggested(), (std::vector<QString>{FromAnsi(Out()), FromAnsi(Out("tool.exe"))}));

    // The window's own state, saved as default.qbp beside the builder, gives New a default project
    // to load.
    SaveProject(form->ReadWindowState(), Bin() + "/default.qbp");
    form->Menus.New1->trigger();
    EXPECT_EQ(suggested(), (std::vector<QString>{QString(), QString()}));
    // New clears what the dialogs suggest but not the ebook last built, so Launch still starts it.
    EXPECT_EQ(form->SaveEbookFileName(), FromAnsi(Out()));
    EXPECT_TRUE(form->Frame.TeSpeedButton1->isEnabled());
}

TEST_F(ProjectHandlers, ABadProjectLeavesTheWindowAsItWas) {
    FillEveryTab();
    const BuilderState before = form->ReadWindowState();
    const std::vector<std::string> beforePaths = form->FilePaths;

    // Every bad file also changes the keys read before its fault.
    BuilderState other = before;
    // The bad files are built from this changed state. Because keys read before the fault already
    // differ, any partial load would show in ReadWindowState.
    other.Title = "Other";
    other.Pages = {"other.htm"};
    other.Root = dir / "elsewhere";
    const auto project = [&](const std::function<void(MemIniFile&)>& spoil) {
        MemIniFile ini = ProjectIni(other);
        spoil(ini);
        return ini.ToText();
    };
    // The same third-byte change as in the options tests turns the valid icon into a cursor.
    std::string cursor = other.Icon;
    cursor[2] = 2;
    struct Case {
        const char* name;
        std::string text;
        // Matched as a substring of the single message, because the shown text may add more, such
        // as the file name.
        QString message;  // contained in the one message shown
    };
    const Case cases[] = {
        {"glyph that is no bitmap",
         project([](MemIniFile& ini) { ini.WriteBytes("toolbar", "tbSearch", test::PictureFile("PNG", 8, qRgb(1, 2, 3))); }),
         QStringLiteral("Bitmap image is not valid")},
        {"bitmap head over garbage",
         project([](MemIniFile& ini) { ini.WriteBytes("toolbar", "tbAbout", "BM and then nothing of a bitmap"); }),
         QStringLiteral("Bitmap image is not valid")},
        {"glyph of 4 bytes", project([](MemIniFile& ini) { ini.WriteBytes("toolbar", "tbBack", "BM\1\2"); }),
         QStringLiteral("Stream read error")},
        {"no icon", project([](MemIniFile& ini) { ini.WriteString("icon", "bitmap", ""); }),
         QStringLiteral("Stream read error")},
        {"a cursor for the icon", project([&](MemIniFile& ini) { ini.WriteBytes("icon", "bitmap", cursor); }),
         QStringLiteral("Icon image is not valid")},
        {"an icon head over garbage",
         project([](MemIniFile& ini) { ini.WriteBytes("icon", "bitmap", std::string("\0\0\1\0\1\0 garbage", 14)); }),
         QStringLiteral("Icon image is not valid")},
        {"a page outside its folder",
         project([](MemIniFile& ini) { ini.WriteTextList("params", "files", {"index.htm", "..\\secret.txt"}); }),
         QStringLiteral("..\\secret.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir / "bad.qbp", c.text);
        // Open reads and validates the whole file before the window is changed; the equality
        // checks below rely on that.
        Open(dir / "bad.qbp");
        const QStringList shown = TakeMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(c.message)) << shown[0].toStdString();
        EXPECT_TRUE(form->ReadWindowState() == before);
        EXPECT_EQ(form->FilePaths, beforePaths);
    }

    // No file exists at this path, so the single message must name it.
    Open(dir / "missing.qbp");
    const QStringList shown = TakeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(FromAnsi(dir / "missing.qbp"))) << shown[0].toStdString();
    EXPECT_TRUE(form->ReadWindowState() == before);
}

TEST_F(ProjectHandlers, MaximizedThenASizeLeavesTheSizeEditsInUse) {
    BuilderState state = form->ReadWindowState();
    state.Maximized = true;
    // The same state is written twice, first maximized and then with a set size, so only those
    // keys differ between the two projects.
    test::WriteFile(dir / "max.qbp", ProjectText(state));
    state.Maximized = false;
    state.Width = "640";
    state.Height = "480";
    test::WriteFile(dir / "sized.qbp", ProjectText(state));

    // A size text that neither project holds; the maximized project must leave it as it is.
    form->Options.xwsize->setText(QStringLiteral("1"));
    Open(dir / "max.qbp");
    EXPECT_TRUE(form->Options.TeCheckBox1->isChecked());
    EXPECT_FALSE(form->Options.xwsize->isEnabled());
    EXPECT_FALSE(form->Options.ywsize->isEnabled());
    EXPECT_EQ(form->Options.xwsize->text(), QStringLiteral("1")) << "a maximized project keeps the size texts";

    // The size edits are enabled again only because this project's maximized flag is false.
    Open(dir / "sized.qbp");
    EXPECT_FALSE(form->Options.TeCheckBox1->isChecked());
    EXPECT_TRUE(form->Options.xwsize->isEnabled());
    EXPECT_TRUE(form->Options.ywsize->isEnabled());
    EXPECT_EQ(form->Options.xwsize->text(), QStringLiteral("640"));
    EXPECT_EQ(form->Options.ywsize->text(), QStringLiteral("480"));
}

}  // namespace
}  // namespace quill::builder
