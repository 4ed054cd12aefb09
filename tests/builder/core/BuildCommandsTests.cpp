/*
 * Tests the builder's checks and its two build commands in a temporary folder holding a stub, a
 * tool head, a viewer library and a small site. Each check returns a BuildCheck whose Stop says
 * how the build halts (Silent, Status, Message or None) and whose Text is the message to show.
 * BuildEbook and BuildTool write a head followed by a compressed archive. When they fail they
 * throw a typed error and leave the earlier output byte for byte, with no temporary file beside
 * it. ArchiveBehind reads the archive starting at the head's size, and ExtractBytes unpacks a
 * single entry.
 */
#include "builder/core/BuildCommands.h"

#include "BuilderStateFixtures.h"
#include "package/ExeImage.h"
#include "package/IniText.h"
#include "package/OutputFile.h"
#include "package/PasswordVerifier.h"
#include "package/ResInvoker.h"
#include "package/SizeRule.h"
#include "support/ExeFixtures.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quill::builder {
namespace {

namespace fs = std::filesystem;
using test::ArchiveBehind;
using test::ExtractBytes;

// A library the loader accepts, written out as folioview.dll. The refusal tests cut it short or
// replace it to get one the loader rejects.
const std::string Library = test::LoadableLibrary();

// The builder's folder with its three files, a page folder, and an output folder.
class BuildTest : public ::testing::Test {
protected:
    // The stub and the tool share a PE32 head but have different tails, so a copy of one can be
    // told apart from the other. Their modes 0751 and 0700 are later expected on the outputs built
    // from them.
    BuildTest() {
        stub = test::MakePe32() + "stub code";
        tool = test::MakePe32() + "tool code";
        test::WriteFile(Bin() + "/foliostub.exe", stub);
        test::WriteFile(Bin() + "/orvane.exe", tool);
        test::WriteFile(Bin() + "/folioview.dll", Library);
        fs::permissions(Bin() + "/foliostub.exe", fs::perms(0751));
        fs::permissions(Bin() + "/orvane.exe", fs::perms(0700));
        test::WriteFile(dir / "site/index.htm", "<html>start</html>");
        test::WriteFile(dir / "site/img/logo.gif", "GIF89a");
        fs::create_directories(dir.Path() / "out");
        state = test::SampleState();
        // The sample state's root is moved to the site folder so that the listed pages resolve
        // inside it.
        state.Root = dir / "site";
    }

    std::string Bin() const { return dir / "bin"; }
    std::string Output() const { return dir / "out/book.exe"; }
    // Tests compare this list with {"book.exe"} to show that a build left no temporary file next
    // to the output.
    std::vector<std::string> OutputFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path() / "out")) names.push_back(entry.path().filename().string());
        return names;
    }

    test::TempDir dir;
    std::string stub;
    std::string tool;
    BuilderState state;
};

// The archive behind the head's bytes, checked to lie inside the file.
TEST(BuildChecks, WindowSizeIsAWholeNumberFrom1To1999) {
    const std::pair<const char*, bool> cases[] = {{"1", true},  {"1999", true}, {"800", true}, {"0", false},
                                                  {"2000", false}, {"-1", false}, {"", false},  {"12ab", false}};
    // Only plain decimal text from 1 to 1999 passes. Zero, 2000, a sign, empty text and trailing
    // letters all fail.
    for (const auto& [text, valid] : cases) EXPECT_EQ(ParseWindowSize(text).has_value(), valid) << text;
}

TEST_F(BuildTest, EbookChecksStopInTheirOrder) {
    struct Case {
        const char* name;
        bool stub;
        std::vector<std::string> pages;
        const char* width;
        const char* height;
        BuildStop stop;
        const char* text;
    };
    const std::vector<std::string> pages = {"index.htm"};
    // The cases trace the order of the checks. A missing stub silences everything, even with no
    // pages listed. Next, no pages gives a status before the sizes are read, although sizes of 0
    // would otherwise give BadSizeText. Only after that does each bad size give a message.
    const Case cases[] = {
        {"no stub: silent even with nothing listed", false, {}, "", "", BuildStop::Silent, ""},
        {"no pages before the size", true, {}, "0", "0", BuildStop::Status, NoPagesText},
        {"width 0", true, pages, "0", "600", BuildStop::Message, BadSizeText},
        {"height 2000", true, pages, "800", "2000", BuildStop::Message, BadSizeText},
        {"height empty", true, pages, "800", "", BuildStop::Message, BadSizeText},
        {"width 12ab", true, pages, "12ab", "600", BuildStop::Message, BadSizeText},
        {"1 x 1999", true, pages, "1", "1999", BuildStop::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first case runs without the stub. It is renamed away and renamed back within
        // that case, so the later cases find it in place.
        if (!c.stub) fs::rename(Bin() + "/foliostub.exe", Bin() + "/moved.exe");
        state.Pages = c.pages;
        state.Width = c.width;
        state.Height = c.height;
        BuildCheck check = CheckEbookBuild(state, Bin());
        EXPECT_EQ(check.Stop, c.stop);
        EXPECT_EQ(check.Text, c.text);
        if (!c.stub) fs::rename(Bin() + "/moved.exe", Bin() + "/foliostub.exe");
    }
}

// The viewer asks its server for the start page by name; the build refuses a start page the
// server would find neither among the listed pages nor among the pages it makes itself, before
// the dialog and before writing anything.
TEST_F(BuildTest, StartPageMustBeAListedOrGeneratedPage) {
    const std::pair<const char*, bool> cases[] = {
        {"index.htm", true},
        {"INDEX.HTM", true},     // the server folds ASCII letters
        {"img/logo.gif", true},  // "/" and "\" are the same
        {"img\\LOGO.gif", true},
        {"index.htm#top", true},      // the part the browser keeps to itself
        {"index.htm?lang=en", true},  // the query the server cuts off
        {"index.html", false},        // the start page a Sphinx book misses
        {"", false},
        {"/index.htm", false},
        {"img", false},
        {"index.htm ", false},
        // The server's own pages, known by their exact spelling.
        {"navigation_bar/about.h", true},
        {"navigation_bar/navigate.h", true},
        {"navigation_bar\\about.h", true},
        {"navigation_bar/navigate.h?from=start", true},
        {"navigation_bar/about.h#top", true},
        {"navigation_bar/About.h", false},  // looked up as an entry, and none is listed
        {"NAVIGATION_BAR/NAVIGATE.H", false},
        {"/navigation_bar/about.h", false},
        {"navigation_bar/other.h", false},
        {"navigation_bar", false},
    };
    // The previous output is written once. Every refused case must leave it unchanged and add no
    // other file.
    test::WriteFile(Output(), "the previous ebook");
    for (const auto& [start, listed] : cases) {
        SCOPED_TRACE(start);
        state.StartPage = start;
        // The second page is listed with a backslash, and start pages written with either slash
        // must still match it.
        state.Pages = {"index.htm", "img\\logo.gif"};
        const BuildCheck check = CheckEbookBuild(state, Bin());
        if (listed) {
            EXPECT_TRUE(check);
            continue;
        }
        EXPECT_EQ(check.Stop, BuildStop::Message);
        EXPECT_EQ(check.Text, StartPageNotListedText(start));
        // The message quotes the start page exactly as given, including case, query and trailing
        // space.
        EXPECT_NE(check.Text.find("\"" + std::string(start) + "\""), std::string::npos) << check.Text;
        try {
            // BuildEbook repeats the check itself and throws StartPageError with the same text,
            // before touching the output.
            BuildEbook(state, Bin(), Output());
            ADD_FAILURE() << "built";
        } catch (const StartPageError& error) {
            EXPECT_EQ(error.what(), check.Text);
        }
        EXPECT_EQ(test::ReadFile(Output()), "the previous ebook");
        EXPECT_EQ(OutputFolder(), std::vector<std::string>{"book.exe"});
    }
    // The size message comes first, as before.
    state.StartPage = "index.html";
    // With both a bad start page and a width of 0, the size message still wins.
    state.Width = "0";
    EXPECT_EQ(CheckEbookBuild(state, Bin()).Text, BadSizeText);
}

TEST_F(BuildTest, ToolAndPageChecks) {
    EXPECT_TRUE(CheckToolBuild(state, Bin()));
    // With no numbers the tool check gives a status, but a missing tool head outranks it and the
    // stop becomes silent.
    state.Numbers.clear();
    EXPECT_EQ(CheckToolBuild(state, Bin()).Stop, BuildStop::Status);
    EXPECT_EQ(CheckToolBuild(state, Bin()).Text, NoNumbersText);
    fs::remove(Bin() + "/orvane.exe");
    EXPECT_EQ(CheckToolBuild(state, Bin()).Stop, BuildStop::Silent);

    EXPECT_TRUE(CheckPagesExist(state));
    // A missing file, a folder, a path climbing out with .. and an absolute path all give the same
    // MissingPagesText.
    for (const std::string bad : {"gone.htm", "img", "..\\site\\index.htm", "/etc/hostname"}) {
        state.Pages = {"index.htm", bad};
        const BuildCheck check = CheckPagesExist(state);
        EXPECT_EQ(check.Stop, BuildStop::Message) << bad;
        EXPECT_EQ(check.Text, MissingPagesText);
    }
}

TEST_F(BuildTest, EbookIsTheStubThenTheArchiveWithTheLibraryAsEntryOne) {
    std::vector<int> progress;
    int pumped = 0;
    // The first callback collects progress percentages and the second counts pump calls.
    BuildEbook(state, Bin(), Output(), {[&](int percent) { progress.push_back(percent); }, [&] { ++pumped; }});

    const std::string file = test::ReadFile(Output());
    // The field at 64+28 is rewritten to SizeOfCodeFor the size of the whole file. Putting
    // OldSizeOfCode back must give exactly the stub.
    EXPECT_EQ(test::GetInt32(file, 64 + 28), SizeOfCodeFor(file.size()));
    std::string head = file.substr(0, stub.size());
    test::PutInt32(head, 64 + 28, test::OldSizeOfCode);
    EXPECT_EQ(head, stub) << "the stub is copied byte for byte, SizeOfCode apart";
    // The archive starts right after the copied stub.
    TRes_invoker archive = ArchiveBehind(file, stub.size());
    // The entries are in a fixed order: settings first, the library second, then the pages in
    // their listed order.
    ASSERT_EQ(archive.EntryCount(), 4);
    EXPECT_EQ(EntryName(archive.GetEntry(0)), "config.ini");
    EXPECT_EQ(EntryName(archive.GetEntry(1)), "folioview.dll");
    EXPECT_EQ(ExtractBytes(archive, 1), Library);
    EXPECT_EQ(EntryName(archive.GetEntry(2)), "index.htm");
    EXPECT_EQ(ExtractBytes(archive, 2), "<html>start</html>");
    EXPECT_EQ(EntryName(archive.GetEntry(3)), "img\\logo.gif");
    EXPECT_EQ(ExtractBytes(archive, 3), "GIF89a");
    const MemIniFile settings = MemIniFile::Parse(ExtractBytes(archive, 0));
    EXPECT_EQ(settings.ReadString("params", "title", ""), "My Book");
    // The users section holds a value that CheckPassword accepts for alice's sample password.
    EXPECT_TRUE(CheckPassword(settings.ReadString("users", "alice", ""), "a=b->c"));

    // This four-entry build reports progress twice, at 50 and then 100, and pumps twice.
    EXPECT_EQ(progress, (std::vector<int>{50, 100}));
    EXPECT_EQ(pumped, 2);
    // The output takes over the stub's mode 0751.
    EXPECT_EQ(FileModeOf(Output()), 0751u);
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"book.exe"});
}

TEST_F(BuildTest, LevelCaptionChoosesTheLevelOfEveryEntry) {
    // The zlib header's second byte tells the level class.
    const std::pair<const char*, unsigned char> cases[] = {{"No compression", 0x01},
                                                           {"Fastest compression", 0x01},
                                                           {"Default compression", 0x9C},
                                                           {"Best compression", 0xDA},
                                                           {"best compression", 0xDA}};
    state.Users.clear();
    for (const auto& [caption, flags] : cases) {
        SCOPED_TRACE(caption);
        state.LevelCaption = caption;
        BuildEbook(state, Bin(), Output());
        const std::string file = test::ReadFile(Output());
        TRes_invoker archive = ArchiveBehind(file, stub.size());
        for (std::int32_t i = 0; i < archive.EntryCount(); ++i)
            EXPECT_EQ(archive.Archive[archive.GetEntry(i).Offset + 1], flags) << "entry " << i;
        EXPECT_EQ(MemIniFile::Parse(ExtractBytes(archive, 0)).ReadString("compress", "level", ""), caption);
    }
}

TEST_F(BuildTest, FailedEbookBuildLeavesTheOldOutput) {
    struct Case {
        std::string moved;    // the file taken away
        const char* message;  // part of the error's message
    };
    // Each case removes one input. A missing page gives MissingPagesText, a missing library names
    // that file, and a missing stub gives BlockedText.
    const Case cases[] = {
        {dir / "site/img/logo.gif", MissingPagesText},
        {Bin() + "/folioview.dll", "folioview.dll"},
        {Bin() + "/foliostub.exe", BlockedText},
    };
    state.Users.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved);
        test::WriteFile(Output(), "the previous ebook");
        // The file is renamed with an .away suffix and put back after the build, so each case
        // removes only one input.
        fs::rename(c.moved, c.moved + ".away");
        try {
            BuildEbook(state, Bin(), Output());
            ADD_FAILURE() << "built";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        fs::rename(c.moved + ".away", c.moved);
        EXPECT_EQ(test::ReadFile(Output()), "the previous ebook");
        EXPECT_EQ(OutputFolder(), std::vector<std::string>{"book.exe"}) << "a temporary file was left";
    }
}

TEST_F(BuildTest, AViewerLibraryOrHeadTheLoaderCouldNotLoadIsRefused) {
    // The test program's own file supplies an ELF head; cut to 8192 bytes, the loader refuses it.
    const std::string program = test::ReadFile("/proc/self/exe");  // an ELF head
    struct Case {
        const char* what;
        std::string file;
        std::string bytes;
        bool tool;
    };
    const Case cases[] = {
        {"library cut short", Bin() + "/folioview.dll", Library.substr(0, 1000), false},
        {"library not an ELF file", Bin() + "/folioview.dll", "viewer library bytes", false},
        {"stub cut short", Bin() + "/foliostub.exe", program.substr(0, 8192), false},
        {"tool head cut short", Bin() + "/orvane.exe", program.substr(0, 8192), true},
    };
    state.Users.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = test::ReadFile(c.file);
        test::WriteFile(c.file, c.bytes);
        test::WriteFile(Output(), "the previous file");
        try {
            // Tool-head cases go through BuildTool; the library and stub cases go through
            // BuildEbook.
            c.tool ? BuildTool(state, Bin(), Output()) : BuildEbook(state, Bin(), Output());
            ADD_FAILURE() << "built";
        } catch (const EExeError& error) {
            // The message quotes the refused file's path, then "cannot be loaded: " and a reason.
            EXPECT_NE(std::string(error.what()).find("\"" + c.file + "\" cannot be loaded: "), std::string::npos)
                << error.what();
        }
        test::WriteFile(c.file, before);
        EXPECT_EQ(test::ReadFile(Output()), "the previous file");
        EXPECT_EQ(OutputFolder(), std::vector<std::string>{"book.exe"});
    }

    // A complete ELF head is accepted as a tool head and copied unchanged at the start of the
    // output.
    test::WriteFile(Bin() + "/orvane.exe", program);
    BuildTool(state, Bin(), Output());
    EXPECT_EQ(test::ReadFile(Output()).substr(0, program.size()), program) << "an intact ELF head is copied as it is";
}

TEST_F(BuildTest, OutputThatIsAFileTheBuildReadsIsRefused) {
    // The hard link is the stub under another name, and the symlink leads to a page. The build
    // must still recognise both as files it reads.
    fs::create_hard_link(Bin() + "/foliostub.exe", dir / "out/alias.exe");
    fs::create_symlink(dir / "site/img/logo.gif", dir / "out/page-link.exe");
    const std::string project = dir / "book.qbp";
    test::WriteFile(project, "[params]\r\n");
    state.Users.clear();
    const std::string targets[] = {Bin() + "/foliostub.exe", Bin() + "/folioview.dll", Bin() + "/orvane.exe",
                                   dir / "out/alias.exe", dir / "site/index.htm", dir / "site/img/logo.gif",
                                   dir / "out/page-link.exe", project};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const std::string before = test::ReadFile(target);
        try {
            // The project file is passed as well, so it too is refused as an output.
            BuildEbook(state, Bin(), target, {}, project);
            ADD_FAILURE() << "built over " << target;
        } catch (const BlockedOutputError& error) {
            EXPECT_STREQ(error.what(), BlockedText);
        }
        EXPECT_THROW(BuildTool(state, Bin(), target, project), BlockedOutputError);
        // Neither build may write into any target, so each one still holds its previous bytes.
        EXPECT_EQ(test::ReadFile(target), before);
    }
    // The stub itself is checked once more, since a write through the hard link would have changed
    // it.
    EXPECT_EQ(test::ReadFile(Bin() + "/foliostub.exe"), stub);
}

// Pages are read only from inside the root: a link that leads out stops the build with a
// message naming the page, also when it takes a page's place while the build runs.
TEST_F(BuildTest, APageLeadingOutOfTheRootStopsTheBuild) {
    test::WriteFile(dir / "outside/secret.htm", "secret");
    // One link leads out of the root and the other stays inside it, pointing at img/logo.gif.
    fs::create_symlink("../outside/secret.htm", dir / "site/file-link.htm");
    fs::create_symlink("img/logo.gif", dir / "site/inside-link.htm");
    state.Users.clear();
    state.Pages = {"index.htm", "file-link.htm"};
    const BuildCheck check = CheckPagesExist(state);
    EXPECT_EQ(check.Stop, BuildStop::Message);
    EXPECT_NE(check.Text.find("\"file-link.htm\""), std::string::npos) << check.Text;
    EXPECT_THROW(BuildEbook(state, Bin(), Output()), PageFileError);
    // The build fails before creating any output, so the out folder stays empty.
    EXPECT_TRUE(OutputFolder().empty());

    state.Pages = {"index.htm", "img\\logo.gif", "inside-link.htm"};
    test::WriteFile(Output(), "the previous ebook");
    // A page that passed the check, then replaced by a link out of the root.
    EXPECT_EQ(CheckPagesExist(state).Stop, BuildStop::None);
    // The page is swapped for a link only after the check has passed, so BuildEbook must check
    // each page again when it reads it.
    fs::rename(dir / "site/img/logo.gif", dir / "logo.gif");
    fs::create_symlink(dir / "outside/secret.htm", dir / "site/img/logo.gif");
    try {
        BuildEbook(state, Bin(), Output());
        ADD_FAILURE() << "built";
    } catch (const PageFileError& error) {
        EXPECT_NE(std::string(error.what()).find("\"img\\logo.gif\""), std::string::npos) << error.what();
    }
    EXPECT_EQ(test::ReadFile(Output()), "the previous ebook");
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"book.exe"});

    // The page is put back in its place so that a normal build can follow.
    fs::remove(dir / "site/img/logo.gif");
    fs::rename(dir / "logo.gif", dir / "site/img/logo.gif");
    BuildEbook(state, Bin(), Output());
    const std::string file = test::ReadFile(Output());
    // Entry 4 is inside-link.htm. It is read through its link inside the root and holds the logo's
    // bytes.
    EXPECT_EQ(ExtractBytes(ArchiveBehind(file, stub.size()), 4), "GIF89a");  // the link inside the root
}

// The blocked message keeps its text and gives the system's reason on the next line.
TEST_F(BuildTest, OutputFolderThatCannotBeWrittenIsBlockedWithTheReason) {
    test::WriteFile(dir / "a-file", "");
    fs::create_directories(dir / "read-only");
    // The folder is given mode 0755 again at the end of the test, so that the temporary folder can
    // be removed.
    fs::permissions(dir / "read-only", fs::perms(0555));
    struct Case {
        std::string output;
        const char* reason;
    };
    std::vector<Case> cases = {{dir / "missing/book.exe", "No such file or directory"},
                               {dir / "a-file/book.exe", "Not a directory"}};
    // The read-only case only fails when the test does not run as root, so it is added only then.
    if (::geteuid() != 0) cases.push_back({dir / "read-only/book.exe", "Permission denied"});  // root may write
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        try {
            BuildEbook(state, Bin(), c.output);
            ADD_FAILURE() << "built";
        } catch (const BlockedOutputError& error) {
            const std::string message = error.what();
            // rfind at position 0 checks a prefix: the blocked text and a line end must come
            // first, then the system's reason.
            EXPECT_EQ(message.rfind(std::string(BlockedText) + "\n", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_GT(message.size(), std::string(BlockedText).size() + 1) << "a reason follows";
        }
    }    fs::permissions(dir / "read-only", fs::perms(0755));
}

TEST_F(BuildTest, ToolIsTheToolHeadThenOneSettingsEntryAtBestCompression) {
    // The tool build ignores this caption: its single entry is still written at best compression,
    // 0xDA.
    state.LevelCaption = "No compression";
    BuildTool(state, Bin(), dir / "out/orvane-acme.exe");

    const std::string file = test::ReadFile(dir / "out/orvane-acme.exe");
    EXPECT_EQ(test::GetInt32(file, 64 + 28), SizeOfCodeFor(file.size()));
    TRes_invoker archive = ArchiveBehind(file, tool.size());
    ASSERT_EQ(archive.EntryCount(), 1);
    EXPECT_EQ(EntryName(archive.GetEntry(0)), "config.ini");
    EXPECT_EQ(archive.Archive[archive.GetEntry(0).Offset + 1], 0xDA);
    const MemIniFile settings = MemIniFile::Parse(ExtractBytes(archive, 0));
    // The settings hold a single brander section, with the numbers list and a value that
    // CheckPassword accepts for the tool password.
    ASSERT_EQ(settings.Sections().size(), 1u);
    EXPECT_EQ(settings.Sections()[0].Name, "brander");
    EXPECT_EQ(settings.ReadTextList("brander", "numbers"), state.Numbers);
    EXPECT_TRUE(CheckPassword(settings.ReadString("brander", "password", ""), "tool pw"));
    // The output takes over the tool head's mode 0700.
    EXPECT_EQ(FileModeOf(dir / "out/orvane-acme.exe"), 0700u);
}

}  // namespace
}  // namespace quill::builder
