/*
 * Drives the rebranding window through its fixture as a user would: controls and first state, the
 * full and light modes the tool's settings choose, editing the replacement list, opening ebooks
 * checked for form and a native brand number, and saving branded copies. SaveTest opens a
 * three-page ebook built at fastest level and keeps the source's bytes, so each test can prove the
 * source untouched. Message boxes and file dialogs are scripted seams: each shown message is
 * compared as "title: text", and each dialog answer is queued before its action runs.
 */
#include "AppTestSupport.h"

#include "branding/core/ArchiveFinder.h"
#include "platform/AnsiCodec.h"
#include "support/SameBytes.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace quill::branding::test {
namespace {

// The two refusals the window shows on opening; the cases compare them verbatim.
const std::string NotValid = "Not valid ebook";
const std::string NotNative = "Daruravor can not open this eBook, it is not native.";

std::string Text(const QLabel* label) { return ToAnsi(label->text()); }

TEST_F(WindowTest, ControlsAndTheirFirstState) {
    TForm1& w = OpenWindow();
    EXPECT_EQ(ToAnsi(w.windowTitle()), "Orvane for eBook reader");
    // Minimum equal to maximum fixes the window's size.
    EXPECT_EQ(w.minimumSize(), QSize(526, 357));
    EXPECT_EQ(w.maximumSize(), QSize(526, 357));
    EXPECT_EQ(ToAnsi(w.Orvane2->title()), "Orvane");
    std::vector<std::string> items;
    // Separators are written as "-" so the menu's whole layout compares as one list.
    for (QAction* action : w.Orvane2->actions()) items.push_back(action->isSeparator() ? "-" : ToAnsi(action->text()));
    EXPECT_EQ(items, (std::vector<std::string>{"Open eBook", "Save as branded", "-", "Close"}));
    // Saving stays disabled until an ebook has been accepted.
    EXPECT_FALSE(w.Saveasbranded1->isEnabled());

    EXPECT_EQ(Text(w.BeforeBrandingLabel), "Before Branding:");
    EXPECT_EQ(w.BeforeBrandingLabel->buddy(), w.TeLabeledEdit1);
    EXPECT_EQ(Text(w.AfterBrandingLabel), "After Branding:");
    EXPECT_EQ(w.AfterBrandingLabel->buddy(), w.TeLabeledEdit2);
    EXPECT_EQ(ToAnsi(w.TeRadioButton1->text()), "Full rrovudoda");
    EXPECT_EQ(ToAnsi(w.TeRadioButton2->text()), "Light Daruravor");
    EXPECT_FALSE(w.TeRadioButton1->isEnabled());
    EXPECT_FALSE(w.TeRadioButton2->isEnabled());
    EXPECT_EQ(ToAnsi(w.TeCheckBox1->text()), "Branding is case sensitive");
    EXPECT_FALSE(w.TeCheckBox1->isChecked());
    EXPECT_EQ(ToAnsi(w.tefxButton1->text()), "Add/Update");
    EXPECT_EQ(ToAnsi(w.tefxButton2->text()), "Remove");
    EXPECT_EQ(ToAnsi(w.tefxButton3->text()), "Reset all the list");
    EXPECT_EQ(Text(w.TeLabel1), "Branding List:");
    EXPECT_EQ(w.TeListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(Text(w.TeLabel2), "");
    // The list starts with one "tag->" item per tag of the tool's settings, each with an empty
    // replacement.
    EXPECT_EQ(Items(), (std::vector<std::string>{"NAME->", "SITE->"}));
}

TEST_F(WindowTest, TheSettingsChooseTheMode) {
    for (bool light : {false, true}) {
        ToolOptions options;
        options.Light = light;
        TForm1& w = OpenWindow(options);
        EXPECT_EQ(w.TeRadioButton2->isChecked(), light);
        EXPECT_EQ(w.TeRadioButton1->isChecked(), !light);
        EXPECT_EQ(w.TeLabeledEdit1->isEnabled(), !light);
        // The window and the global mappings are reset before the next round writes and opens its
        // tool file.
        window.reset();
        MappingCollection.Clear();
    }
}

TEST_F(WindowTest, AddUpdateRemoveAndReset) {
    ToolOptions options;
    // A duplicated tag makes two items, and one Add/Update below fills both.
    options.Tags = {"NAME", "SITE", "NAME"};
    TForm1& w = OpenWindow(options);
    auto add = [&](const char* find, const char* replacement) {
        w.TeLabeledEdit1->setText(QString::fromUtf8(find));
        w.TeLabeledEdit2->setText(QString::fromUtf8(replacement));
        w.tefxButton1->click();
    };

    add("NAME", "Ann");  // every item of that name, letter case counting
    // A find text in another letter case matches no item, so it is appended as a new one.
    add("name", "ann");
    // An empty find text adds nothing: no "nothing" item appears in the list below.
    add("", "nothing");
    add("a->b", "c");    // cut at the first "->"
    add("Grüße", "ß");
    EXPECT_EQ(Items(), (std::vector<std::string>{"NAME->Ann", "SITE->", "NAME->Ann", "name->ann", "a->b->c",
                                                 "Grüße->ß"}));

    // Row 4 is "a->b->c"; a click splits it at the first "->" into the two edits.
    ClickRow(4);
    EXPECT_EQ(ToAnsi(w.TeLabeledEdit1->text()), "a");
    EXPECT_EQ(ToAnsi(w.TeLabeledEdit2->text()), "b->c");
    ClickRow(5);
    EXPECT_EQ(ToAnsi(w.TeLabeledEdit1->text()), "Grüße");

    ClickRow(1);
    // Row 1, "SITE->", is the selected one, so Remove drops it.
    w.tefxButton2->click();
    EXPECT_EQ(Items(), (std::vector<std::string>{"NAME->Ann", "NAME->Ann", "name->ann", "a->b->c", "Grüße->ß"}));
    EXPECT_EQ(ToAnsi(w.TeLabeledEdit1->text()), "SITE") << "the edits keep their texts";
    w.TeListBox1->clearSelection();
    w.tefxButton2->click();
    // clearSelection leaves no current row for Remove to act on.
    EXPECT_EQ(Items().size(), 5u) << "nothing selected, nothing removed";

    // Reset rebuilds the list from the tool's tags, duplicate included, dropping every added item
    // and replacement.
    w.tefxButton3->click();
    EXPECT_EQ(Items(), (std::vector<std::string>{"NAME->", "SITE->", "NAME->"}));
}

TEST_F(WindowTest, LightModeEditsOnlyListedItems) {
    ToolOptions options;
    options.Light = true;
    TForm1& w = OpenWindow(options);
    // In light mode the find edit is disabled, so pairs come only from clicking listed items.
    ClickRow(1);
    EXPECT_EQ(ToAnsi(w.TeLabeledEdit1->text()), "SITE") << "a click fills the disabled edit";
    w.TeLabeledEdit2->setText(QStringLiteral("example.org"));
    w.tefxButton1->click();
    EXPECT_EQ(Items(), (std::vector<std::string>{"NAME->", "SITE->example.org"}));

    ClickRow(1);
    w.tefxButton2->click();
    EXPECT_EQ(Items(), (std::vector<std::string>{"NAME->"}));
    // The edits still hold "SITE" and "example.org" after the removal, so Add/Update appends that
    // pair again.
    w.tefxButton1->click();
    EXPECT_EQ(Items(), (std::vector<std::string>{"NAME->", "SITE->example.org"}));
}

TEST_F(WindowTest, OpeningAcceptsOnlyWellFormedNativeEbooks) {
    ToolOptions tool;
    // The second number keeps a trailing blank, so a BrandID without that blank does not match it.
    tool.Numbers = {"0123456789ABCDEF", "FEDCBA9876543210 "};
    OpenWindow(tool);
    const std::string head = FakeHead("stub");
    auto ebook = [&](const std::string& name, const std::string& brandId) {
        EbookOptions options;
        options.BrandID = brandId;
        WriteEbookFile(dir / name, head, options);
        return dir / name;
    };
    auto raw = [&](const std::string& name, const std::string& bytes) {
        WriteFile(dir / name, bytes);
        return dir / name;
    };
    // The good file's bytes are the base of the truncated case.
    const std::string good = ReadFile(ebook("good.exe", "0123456789ABCDEF"));
    // Settings deflated on their own, for raw archives built without the writer.
    const std::string settings = Deflate("[params]\r\nBrandID=0123456789ABCDEF\r\n");

    // The tool's own refusals carry the application's name as title, while finder and inflate
    // errors carry "Error"; a missing file shows both, the finder's report first.
    const struct {
        const char* what;
        std::string path;
        std::vector<std::string> shown;
        bool accepted;
    } cases[] = {
        {"native ebook", dir / "good.exe", {}, true},
        {"number in other letter case", ebook("lower.exe", "0123456789abcdef"), {}, true},
        {"not among the numbers", ebook("other.exe", "1111111111111111"), {AppTitle() + ": " + NotNative}, false},
        {"number line with a trailing blank", ebook("blank.exe", "FEDCBA9876543210"), {AppTitle() + ": " + NotNative},
         false},
        {"ordinary program", raw("plain.exe", "just a program without an archive"), {AppTitle() + ": " + NotValid},
         false},
        {"bare stub", raw("stub.exe", head + std::string(100, 'x')), {AppTitle() + ": " + NotValid}, false},
        {"cut short", raw("cut.exe", good.substr(0, good.size() - 5)), {AppTitle() + ": " + NotValid}, false},
        {"one entry", raw("one.exe", head + BuildRawArchive({{"config.ini", settings}})),
         {AppTitle() + ": " + NotValid}, false},
        {"damaged settings",
         raw("damaged.exe", head + BuildRawArchive({{"config.ini", "garbage"}, {"folioview.dll", Deflate("")}})),
         {AppTitle() + ": " + NotValid}, false},
        {"settings past their bound",
         raw("big.exe", head + BuildRawArchive({{"config.ini", DeflateBomb(MaxSettingsTextSize + 1)},
                                                {"folioview.dll", Deflate("")}})),
         {"Error: The settings \"config.ini\" inflate to more than 256 MiB, the most they may hold."}, false},
        {"missing file", dir / "missing.exe",
         {"Error: In ResourceEntryPoint List out of bounds", AppTitle() + ": " + NotValid}, false},
    };
    // Holds the file opened in the previous case, which opening the next one must release from the
    // mapping list.
    std::string previous;
    for (const auto& c : cases) {
        // The message log is cleared per case so each case is compared alone.
        messages.Clear();
        Open(c.path);
        EXPECT_EQ(messages.Lines(), c.shown) << c.what;
        EXPECT_EQ(window->Saveasbranded1->isEnabled(), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(Text(window->TeLabel2), "Res. Count=2") << c.what;
        }
        if (!previous.empty()) {
            EXPECT_EQ(IndexOfFile(MappingCollection, previous), -1) << c.what << ": not released";
        }
        previous = c.path;
    }
    EXPECT_TRUE(window->isVisible());
    // The first request is the Open dialog of the first case, with its filter in
    // "description|pattern" form.
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_EQ(dialogs.requests[0].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(ToAnsi(dialogs.requests[0].filter), "Exe module|*.exe");

    // A cancelled dialog changes nothing.
    Open(dir / "good.exe");
    // No answer is queued now, so this trigger sees a cancelled dialog and keeps the ebook
    // accepted just before.
    window->OpeneBook2->trigger();
    EXPECT_TRUE(window->Saveasbranded1->isEnabled());
}

// An empty file maps to a null view, so the finder asks the application to terminate and the
// window is no longer visible.
TEST_F(WindowTest, AnEmptyFileEndsTheTool) {
    OpenWindow();
    WriteFile(dir / "empty.exe", "");
    Open(dir / "empty.exe");
    EXPECT_EQ(messages.Lines(), (std::vector<std::string>{"Error: Resourse pointer equals nil"}));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, ResCountIsTheNumberOfEntriesLessOne) {
    OpenWindow();
    EbookOptions options;
    options.Pages.clear();
    for (int i = 0; i < 10; ++i) options.Pages.push_back({"page" + std::to_string(i) + ".htm", "p"});
    WriteEbookFile(dir / "book.exe", FakeHead(), options);
    Open(dir / "book.exe");
    // Ten pages plus settings and library make twelve entries, shown as 11, the count less one.
    EXPECT_EQ(Text(window->TeLabel2), "Res. Count=11");
}

class SaveTest : public WindowTest {
protected:
    SaveTest() {
        OpenWindow();
        EbookOptions options;
        options.Level = "Fastest compression";
        options.Pages = {{"index.htm", "<b class=NAME>NAME</b> at SITE"},
                         {"sub\\more.htm", "name Name NAME"},
                         {"logo.gif", "NAME in a picture"}};
        WriteEbookFile(source, FakeHead(), options);
        // Permissions 0750 are set so the save can be shown to copy them to the target.
        std::filesystem::permissions(source, std::filesystem::perms(0750));
        Open(source);
        // The source's bytes after opening, compared at the end of tests that must leave it
        // unchanged.
        original = ReadFile(source);
    }

    void SetPair(const char* find, const char* replacement) {
        window->TeLabeledEdit1->setText(QString::fromUtf8(find));
        window->TeLabeledEdit2->setText(QString::fromUtf8(replacement));
        window->tefxButton1->click();
    }

    std::vector<std::string> Pages(const std::string& path) {
        const std::string file = ReadFile(path);
        // The archive follows the fake head; entries 0 and 1 are settings and library, so pages
        // start at entry 2.
        TRes_invoker invoker = ArchiveBehind(file, FakeHead().size());
        std::vector<std::string> pages;
        for (std::int32_t i = 2; i < invoker.EntryCount(); ++i) pages.push_back(ExtractBytes(invoker, i));
        return pages;
    }

    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
        // Sorted so two listings of the folder compare equal whatever the directory order.
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::string source = dir / "book.exe";
    std::string original;
};

TEST_F(SaveTest, WritesABrandedCopyOverAnExistingFile) {
    SetPair("NAME", "Ann");
    SetPair("SITE", "example.org");
    const std::string target = dir / "branded.exe";
    WriteFile(target, "an older file");
    Save(target);

    EXPECT_TRUE(messages.Lines().empty());
    EXPECT_EQ(dialogs.requests.back().kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(ToAnsi(dialogs.requests.back().filter), "Exe module|*.exe");
    // The save dialog is asked not to confirm overwriting; the older file is replaced.
    EXPECT_FALSE(dialogs.requests.back().confirmOverwrite);
    // Text inside a tag, class=NAME, is left alone while NAME between tags becomes Ann; "name Name
    // NAME" matches without case, so all three become Ann; logo.gif keeps its NAME.
    EXPECT_EQ(Pages(target), (std::vector<std::string>{"<b class=NAME>Ann</b> at example.org", "Ann Ann Ann",
                                                      "NAME in a picture"}));
    EXPECT_EQ(window->BrandList(), (ReplacementList{{"NAME", "Ann"}, {"SITE", "example.org"}}));
    const std::string file = ReadFile(target);
    EXPECT_EQ(file.substr(0, FakeHead().size()), FakeHead());
    TRes_invoker branded = ArchiveBehind(file, FakeHead().size());
    // The second byte of a zlib header is 0x01 in a 78 01 header, which marks fastest compression,
    // the level the source was built with.
    EXPECT_EQ(branded.Archive[branded.GetEntry(2).Offset + 1], 0x01) << "the ebook's own level";
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0750));
    EXPECT_EQ(Text(window->TeLabel2), "Branding complete.");
    EXPECT_TRUE(window->Orvane2->menuAction()->isEnabled());
    EXPECT_TRUE(window->Saveasbranded1->isEnabled());
    // Every byte of the source stays as it was.
    EXPECT_PRED_FORMAT2(SameBytes, original, ReadFile(source));
}

TEST_F(SaveTest, TheCaseOptionAppliesToEveryPair) {
    window->tefxButton3->click();
    SetPair("NAME", "1");
    SetPair("name", "2");
    for (bool caseSensitive : {false, true}) {
        window->TeCheckBox1->setChecked(caseSensitive);
        Save(dir / "branded.exe");
        // Insensitive, the first pair NAME->1 matches all three words: "1 1 1". Sensitive, each
        // word meets only its own pair and "Name" none: "2 Name 1".
        EXPECT_EQ(Pages(dir / "branded.exe")[1], caseSensitive ? "2 Name 1" : "1 1 1") << caseSensitive;
    }
    // The tags' empty replacements delete the texts.
    window->tefxButton3->click();
    Save(dir / "branded.exe");
    // As in the first save, class=NAME inside the tag survives while the texts between tags are
    // deleted.
    EXPECT_EQ(Pages(dir / "branded.exe")[0], "<b class=NAME></b> at ");
}

TEST_F(SaveTest, TheOpenedFileUnderAnyNameIsRefused) {
    std::filesystem::create_directory(dir.Path() / "sub");
    std::filesystem::create_symlink(source, dir.Path() / "link.exe");
    // Four spellings of the source, exact, with "./", through "sub/..", and by symlink; each is
    // refused with the same message.
    for (const std::string& name : {source, dir / "./book.exe", dir / "sub/../book.exe", dir / "link.exe"}) {
        messages.Clear();
        Save(name);
        EXPECT_EQ(messages.Lines(), (std::vector<std::string>{AppTitle() + ": You can not brand in the same file"}))
            << name;
    }
    EXPECT_PRED_FORMAT2(SameBytes, original, ReadFile(source));
}

TEST_F(SaveTest, AnEmptyListWritesNothing) {
    // Clearing the list leaves nothing to brand, so the window reports it in its label and creates
    // no file.
    window->TeListBox1->clear();
    Save(dir / "branded.exe");
    EXPECT_EQ(Text(window->TeLabel2), "You have to specify parameters");
    EXPECT_FALSE(std::filesystem::exists(dir / "branded.exe"));
}

// What was checked at opening is what gets branded: the file shortened, or overwritten in place
// by an ebook the tool would refuse, changes nothing.
TEST_F(SaveTest, ASourceChangedAfterOpeningIsBrandedAsItWasChecked) {
    SetPair("NAME", "Ann");
    Save(dir / "expected.exe");
    const std::string expected = ReadFile(dir / "expected.exe");

    // The source is emptied after opening, yet the copy matches the one saved before.
    std::filesystem::resize_file(source, 0);
    Save(dir / "shortened.exe");
    EXPECT_PRED_FORMAT2(SameBytes, expected, ReadFile(dir / "shortened.exe"));

    EbookOptions foreign;
    foreign.BrandID = "FFFFFFFFFFFFFFFF";
    WriteEbookFile(dir / "foreign.exe", FakeHead(), foreign);
    WriteFile(source, ReadFile(dir / "foreign.exe"));  // the same file, new bytes
    Save(dir / "overwritten.exe");
    EXPECT_PRED_FORMAT2(SameBytes, expected, ReadFile(dir / "overwritten.exe"));

    EXPECT_TRUE(messages.Lines().empty());
    EXPECT_EQ(Text(window->TeLabel2), "Branding complete.");
    EXPECT_TRUE(window->Orvane2->menuAction()->isEnabled());
}

TEST_F(SaveTest, APageGrowingPast256MiBIsRefusedAndNothingIsWritten) {
    EbookOptions options;
    // Each "N" becomes 100 bytes, so 3 × 1,048,576 × 100 = 314,572,800 bytes, past 256 MiB =
    // 268,435,456.
    options.Pages = {{"index.htm", std::string(3 << 20, 'N')}};
    WriteEbookFile(dir / "growing.exe", FakeHead(), options);
    Open(dir / "growing.exe");
    // Clearing the list first leaves "N" as the only pair.
    window->TeListBox1->clear();
    SetPair("N", std::string(100, 'x').c_str());  // 300 MiB
    const std::string target = dir / "branded.exe";
    WriteFile(target, "an older file");
    // Listings before and after the save show that no temporary file remains.
    const auto before = FolderNames();
    Save(target);

    EXPECT_EQ(messages.Lines(), (std::vector<std::string>{
                                    "Error: The page \"index.htm\" grows past 256 MiB when branded and cannot be "
                                    "branded."}));
    EXPECT_EQ(ReadFile(target), "an older file");
    EXPECT_EQ(FolderNames(), before);
}

TEST_F(SaveTest, AFailedSaveKeepsThePreviousFileAndEnablesTheMenu) {
    const std::string head = FakeHead();
    // index.htm is stored as raw text, not zlib, so the ebook passes the checks at opening but
    // branding fails on that page.
    WriteFile(dir / "damaged.exe",
              head + BuildRawArchive({{"config.ini", Deflate("[params]\r\nBrandID=0123456789ABCDEF\r\n")},
                                      {"folioview.dll", Deflate("lib")},
                                      {"index.htm", "not a zlib stream"}}));
    Open(dir / "damaged.exe");
    ASSERT_TRUE(window->Saveasbranded1->isEnabled());
    const std::string target = dir / "branded.exe";
    WriteFile(target, "an older file");
    const auto before = FolderNames();
    Save(target);

    ASSERT_EQ(messages.Lines().size(), 1u);
    // Only the "Error: " title is checked; the text is the inflate failure's own wording.
    EXPECT_EQ(messages.Lines()[0].rfind("Error: ", 0), 0u) << messages.Lines()[0];
    EXPECT_EQ(ReadFile(target), "an older file");
    EXPECT_EQ(FolderNames(), before) << "no half-written file is left";
    EXPECT_TRUE(window->Orvane2->menuAction()->isEnabled());
    EXPECT_FALSE(window->Saving());
}

TEST_F(SaveTest, ClosingDuringASaveLetsItEndAndOpenWaits) {
    SetPair("NAME", "Ann");
    const std::size_t requestsBefore = dialogs.requests.size();
    // The timer fires inside the save's event processing while Saving() is true: closing is put
    // off until the save ends, and the Open and Save actions triggered now run no dialog.
    QTimer::singleShot(0, window.get(), [this] {
        EXPECT_TRUE(window->Saving());
        window->close();
        EXPECT_TRUE(window->isVisible()) << "the save ends first";
        window->OpeneBook2->trigger();
        window->Saveasbranded1->trigger();
    });
    Save(dir / "branded.exe");
    EXPECT_EQ(dialogs.requests.size(), requestsBefore + 1) << "only the save's own dialog ran";
    EXPECT_EQ(Pages(dir / "branded.exe")[1], "Ann Ann Ann");
    // The close put off during the save takes effect once the save has finished.
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace quill::branding::test
