/*
 * Tests the project file, an INI-style text with CRLF lines whose sections hold the builder state,
 * with lists and binary data stored as hex. ProjectText writes a BuilderState as text and
 * ReadProject parses text into a state. SaveProject and LoadProject add the file side:
 * permissions, the folder a relative root is taken from, and checks that linked pages stay inside
 * the root. A refused load must leave the state unchanged, which RefusedLoadMessage checks for
 * every failing case. Absent keys take fixed defaults.
 */
#include "builder/core/ProjectFile.h"

#include "BuilderStateFixtures.h"
#include "package/OutputFile.h"
#include "package/ValueCodec.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace quill::builder {
namespace {

namespace fs = std::filesystem;

// The exact text ProjectText writes for test::SampleState, with sections and keys in a fixed order
// and list and text values stored as hex.
const std::string SampleProjectText =
    "[params]\r\n"
    "start=index.htm\r\n"
    "files=696E6465782E68746D0D0A696D675C6C6F676F2E6769660D0A\r\n"
    "root=/books/site\r\n"
    "Totalsize=1234\r\n"
    "users=626F622D3E7365637265740D0A616C6963652D3E613D622D3E630D0A424F422D3E7365636F6E640D0A78797A0D0A\r\n"
    "bookmarks=486F6D652D3E696E6465782E68746D0D0A536974652D3E687474703A2F2F6578616D706C652E636F6D2F0D0A\r\n"
    "about=4C696E65206F6E650D0A3C623E74776F3C2F623E\r\n"
    "title=My Book\r\n"
    "BrandID=0123456789ABCDEF\r\n"
    "Resolution=640x480\r\n"
    "Context=1\r\n"
    "Resizable=0\r\n"
    "\r\n" +
    test::SampleToolbarAndIconText +
    "[brander]\r\n"
    "light=1\r\n"
    "numbers=303132333435363738394142434445460D0A464544434241393837363534333231300D0A\r\n"
    "tags=41636D650D0A61636D652E6578616D706C650D0A\r\n"
    "password=tool pw\r\n"
    "\r\n"
    "[compress]\r\n"
    "level=Fastest compression\r\n"
    "\r\n";

// The smallest project that loads: an icon and nothing else.
const std::string MinimalProject = "[icon]\r\nbitmap=000001000100\r\n";

// The message of a load over the sample state that must fail; the state stays as it was.
template <class Load>
std::string RefusedLoadMessage(Load&& load) {
    // The load runs on a copy of the sample state and is compared with the original after the
    // throw, so any key applied before the failure shows up.
    const BuilderState before = test::SampleState();
    BuilderState state = before;
    std::string message;
    try {
        load(state);
        // Reached only if the load did not throw; the empty message returned then makes the
        // caller's comparison fail as well.
        ADD_FAILURE() << "loaded";
    } catch (const ProjectFileError& error) {
        message = error.what();
    }
    EXPECT_EQ(state, before) << "a failed load changed the state";
    return message;
}

TEST(ProjectFile, TextHoldsEveryKeyInItsOrder) { EXPECT_EQ(ProjectText(test::SampleState()), SampleProjectText); }

TEST(ProjectFile, SaveReplacesTheFileOwnerOnlyAndOpenGivesTheStateBack) {
    test::TempDir dir;
    const std::string path = dir / "book.qbp";
    // An older file with an extra key and group and others read bits, so the save must replace it
    // whole and narrow its mode to 0600.
    test::WriteFile(path, "[toolbar]\r\ntbStop=424D\r\nold=1\r\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    const BuilderState saved = test::SampleState();
    SaveProject(saved, path);
    EXPECT_EQ(test::ReadFile(path), SampleProjectText);
    EXPECT_EQ(FileModeOf(path), 0600u);

    BuilderState loaded;
    // Set beforehand because the load keeps a disabled slot's glyph from the state it loads into,
    // so the loaded state can equal the saved one.
    loaded.Toolbar[3].Glyph = test::SlotGlyph(3);  // a slot that is off keeps its glyph
    LoadProject(path, loaded);
    EXPECT_EQ(loaded, saved);
    // The loaded items go to the page list whole; FilePaths joins them to the root.
    EXPECT_EQ(FullPagePaths(loaded), (std::vector<std::string>{"/books/site/index.htm", "/books/site/img/logo.gif"}));
}

TEST(ProjectFile, SaveThatCannotWriteNamesTheFile) {
    test::TempDir dir;
    const std::string path = dir / "missing/book.qbp";
    try {
        SaveProject(BuilderState{}, path);
        FAIL() << "saved into a missing folder";
    } catch (const std::runtime_error& error) {
        // The message names the path that could not be written.
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
}

TEST(ProjectFile, AbsentKeysTakeTheProjectDefaults) {
    BuilderState state = test::SampleState();
    // Starting from the full sample state shows that each absent key resets its field, while
    // toolbar glyphs are kept.
    ReadProject(MinimalProject, state);
    EXPECT_EQ(state.StartPage, "");
    EXPECT_TRUE(state.Pages.empty());
    EXPECT_EQ(state.Root, "");
    EXPECT_EQ(state.ListedSize, 0u);
    EXPECT_TRUE(state.Users.empty() && state.Bookmarks.empty() && state.Numbers.empty() && state.Tags.empty());
    EXPECT_EQ(state.About, "");
    EXPECT_EQ(state.Title, "");
    EXPECT_EQ(state.BrandID, "");
    EXPECT_FALSE(state.Maximized);
    // Without a Resolution key the size texts are 800 and 600 and the window is not maximized;
    // without Resizable the window is resizable.
    EXPECT_EQ(state.Width, "800");
    EXPECT_EQ(state.Height, "600");
    EXPECT_FALSE(state.Context);
    EXPECT_TRUE(state.Resizable);
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot) {
        EXPECT_EQ(state.Toolbar[slot].Caption, "");
        EXPECT_FALSE(state.Toolbar[slot].Enabled);
        EXPECT_EQ(state.Toolbar[slot].Glyph, test::SlotGlyph(slot)) << "an absent slot keeps its glyph";
    }
    EXPECT_FALSE(state.Light);
    EXPECT_EQ(state.ToolPassword, "");
    EXPECT_EQ(state.LevelCaption, "Best compression");
}

TEST(ProjectFile, ResolutionSetsMaximizedAndTheSizeTexts) {
    struct Case {
        const char* value;  // nullptr: no key
        bool maximized;
        const char* width;
        const char* height;
    };
    // Only the exact text "Maximized" sets the flag, leaving the size texts as they were.
    // Otherwise the value is split at the first lower-case x into width and height, so "maximized"
    // gives "ma" and "imized" and "640x480x2" gives height "480x2". A value without a lower-case x
    // gives empty texts.
    const Case cases[] = {
        {"640x480", false, "640", "480"},
        {"Maximized", true, "1", "2"},  // the size texts stay
        {"maximized", false, "ma", "imized"},
        {"1024X768", false, "", ""},
        {"1024", false, "", ""},
        {"x600", false, "", "600"},
        {"640x480x2", false, "640", "480x2"},
        {nullptr, false, "800", "600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        BuilderState state;
        // Start from the opposite flag and marker sizes so each case shows what it changed and
        // what it kept.
        state.Maximized = !c.maximized;
        state.Width = "1";
        state.Height = "2";
        std::string text = MinimalProject;
        if (c.value) text += "[params]\r\nResolution=" + std::string(c.value) + "\r\n";
        ReadProject(text, state);
        EXPECT_EQ(state.Maximized, c.maximized);
        EXPECT_EQ(state.Width, c.width);
        EXPECT_EQ(state.Height, c.height);
    }
}

TEST(ProjectFile, TotalsizeThatIsNoNumberGivesZero) {
    // A plain number is read as is and -1 wraps to the largest 32-bit value. Text, an empty value,
    // trailing letters or an absent key give 0.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"Totalsize=987654\r\n", 987654u}, {"Totalsize=-1\r\n", 0xFFFFFFFFu}, {"Totalsize=abc\r\n", 0u},
        {"Totalsize=\r\n", 0u},            {"Totalsize=12ab\r\n", 0u},        {"", 0u},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        BuilderState state;
        state.ListedSize = 55;
        ReadProject(MinimalProject + "[params]\r\n" + line, state);
        EXPECT_EQ(state.ListedSize, expected);
    }
}

TEST(ProjectFile, GlyphsLoadOrStopTheLoadWithTheirMessage) {
    struct Case {
        const char* name;
        std::string value;
        const char* error;  // nullptr: loads
    };
    // An empty value loads an empty glyph. Otherwise the bytes must number at least 14, start with
    // the BM signature and pass the Bitmap check, which here refuses any byte 'x'. Each failure
    // stops the load with the listed message.
    const Case cases[] = {
        {"empty value: an empty glyph", "", nullptr},
        {"a bitmap header", EncodeHex(test::SlotGlyph(5)), nullptr},
        {"fewer than 14 bytes", "424D0000", "Stream read error"},
        {"no BM signature", EncodeHex("GIF89a" + std::string(10, '\0')), "Bitmap image is not valid"},
        {"refused by the decoder", EncodeHex("BM" + std::string(12, 'x')), "Bitmap image is not valid"},
    };
    PictureChecks checks;
    checks.Bitmap = [](std::string_view bytes) { return bytes.find('x') == std::string_view::npos; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The title key comes before the glyph, so RefusedLoadMessage can show that a failed glyph
        // leaves no half-applied state.
        const std::string text = "[params]\r\ntitle=Other\r\n[toolbar]\r\ntbSearch=" + c.value + "\r\n" + MinimalProject;
        if (c.error != nullptr) {
            EXPECT_EQ(RefusedLoadMessage([&](BuilderState& state) { ReadProject(text, state, checks); }), c.error);
            continue;
        }
        BuilderState state = test::SampleState();
        ReadProject(text, state, checks);
        // A tbSearch key enables slot 5 even when its value is empty.
        EXPECT_TRUE(state.Toolbar[5].Enabled);
        EXPECT_EQ(state.Toolbar[5].Glyph, DecodeHex(c.value));
        EXPECT_EQ(state.Title, "Other");
    }
}

TEST(ProjectFile, IconLoadsOrStopsTheLoadWithItsMessage) {
    struct Case {
        const char* name;
        const char* section;  // nullptr: no icon section
        const char* error;
    };
    // The icon section is required. Its value needs at least six bytes and a header type of 0 or
    // 1, so a cursor is refused as not a valid icon. The Icon check here also refuses any byte
    // 'x'.
    const Case cases[] = {
        {"an icon header", "[icon]\r\nbitmap=000001000100\r\n", nullptr},
        {"type 0", "[icon]\r\nbitmap=000000000100\r\n", nullptr},
        {"no icon section", nullptr, "Stream read error"},
        {"empty value", "[icon]\r\nbitmap=\r\n", "Stream read error"},
        {"five bytes", "[icon]\r\nbitmap=0000010001\r\n", "Stream read error"},
        {"a cursor", "[icon]\r\nbitmap=000002000100\r\n", "Icon image is not valid"},
        {"refused by the decoder", "[icon]\r\nbitmap=0000010001007878\r\n", "Icon image is not valid"},
    };
    PictureChecks checks;
    checks.Icon = [](std::string_view bytes) { return bytes.find('x') == std::string_view::npos; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            "[params]\r\ntitle=Other\r\n" + std::string(c.section ? c.section : "") + "[compress]\r\nlevel=x\r\n";
        if (c.error != nullptr) {
            EXPECT_EQ(RefusedLoadMessage([&](BuilderState& state) { ReadProject(text, state, checks); }), c.error);
            continue;
        }
        BuilderState state = test::SampleState();
        ReadProject(text, state, checks);
        // Only the six header bytes are stored.
        EXPECT_EQ(state.Icon.size(), 6u);
    }
}

TEST(ProjectFile, PagesOutsideTheRootAreRefused) {
    // Each name breaks the text-only page-name rules, and the load's message must quote the
    // offending name.
    for (const std::string page : {"..\\secret.htm", "docs/../../x.htm", "/etc/passwd", "\\root.htm", ""}) {
        SCOPED_TRACE(page);
        const std::string text = "[params]\r\nfiles=" + EncodeTextList({"index.htm", page}) + "\r\n" + MinimalProject;
        const std::string message = RefusedLoadMessage([&](BuilderState& state) { ReadProject(text, state); });
        EXPECT_NE(message.find("\"" + page + "\""), std::string::npos) << message;
    }
}

TEST(ProjectFile, PagesThatLinkOutOfTheRootAreRefusedOnLoad) {
    test::TempDir dir;
    test::WriteFile(dir / "site/index.htm", "index");
    test::WriteFile(dir / "outside/secret.htm", "secret");
    fs::create_symlink("../outside/secret.htm", dir / "site/file-link.htm");
    fs::create_directory_symlink("../outside", dir / "site/dir-link");
    fs::create_symlink("index.htm", dir / "site/inside-link.htm");
    const std::string path = dir / "book.qbp";
    // These names pass the text rules but lead outside the root through links; LoadProject, which
    // knows the file's folder, refuses them.
    for (const std::string page : {"file-link.htm", "dir-link\\secret.htm"}) {
        SCOPED_TRACE(page);
        test::WriteFile(path, "[params]\r\nroot=site\r\nfiles=" + EncodeTextList({"index.htm", page}) + "\r\n" +
                                  MinimalProject);
        const std::string message = RefusedLoadMessage([&](BuilderState& state) { LoadProject(path, state); });
        EXPECT_NE(message.find("\"" + page + "\""), std::string::npos) << message;
    }
    // A link inside the root and a page that is gone load; the build reports a missing page.
    test::WriteFile(path, "[params]\r\nroot=site\r\nfiles=" + EncodeTextList({"inside-link.htm", "gone.htm"}) +
                              "\r\n" + MinimalProject);
    BuilderState state;
    LoadProject(path, state);
    // A link that stays inside the root and a missing page are both kept in the list as written.
    EXPECT_EQ(state.Pages, (std::vector<std::string>{"inside-link.htm", "gone.htm"}));
}

// Older project files are Windows-1252 text; UTF-8 files are taken as they are.
TEST(ProjectFile, TextThatIsNotUtf8IsReadAsWindows1252) {
    // Bytes that are not valid UTF-8 are converted to UTF-8 in the title, page list, users, about
    // text, tool password and tags alike.
    const std::string cafe = "Caf\xC3\xA9";
    const std::string text = "[params]\r\n"
                             "title=Caf\xE9 \x96 \x80\r\n"
                             "files=" + EncodeTextList({"caf\xE9.htm"}) + "\r\n"
                             "users=" + EncodeTextList({"b\xF6" "b->p\xE4ss"}) + "\r\n"
                             "about=" + EncodeHex("\x93quoted\x94") + "\r\n"
                             "[brander]\r\npassword=p\xE4ss\r\n"
                             "tags=" + EncodeTextList({"Caf\xE9"}) + "\r\n" + MinimalProject;
    BuilderState state;
    ReadProject(text, state);
    EXPECT_EQ(state.Title, cafe + " \xE2\x80\x93 \xE2\x82\xAC");
    EXPECT_EQ(state.Pages, std::vector<std::string>{"caf\xC3\xA9.htm"});
    EXPECT_EQ(state.Users, std::vector<std::string>{"b\xC3\xB6" "b->p\xC3\xA4ss"});
    EXPECT_EQ(state.About, "\xE2\x80\x9Cquoted\xE2\x80\x9D");
    EXPECT_EQ(state.ToolPassword, "p\xC3\xA4ss");
    EXPECT_EQ(state.Tags, std::vector<std::string>{cafe});

    // Saved and read again, nothing changes: UTF-8 is kept as it is.
    BuilderState again;
    // Text written from the converted state is UTF-8 and reads back into an equal state, with no
    // replacement character written.
    ReadProject(ProjectText(state), again);
    EXPECT_EQ(again, state);
    EXPECT_EQ(ProjectText(state).find("\xEF\xBF\xBD"), std::string::npos) << "a replacement character was written";
}

TEST(ProjectFile, RelativeRootIsTakenFromTheProjectFilesFolder) {
    test::TempDir dir;
    const std::string folder = dir.Path().string();
    // A relative root is joined to the project file's folder and normalized, so a trailing slash
    // or a ".." step disappears. An absolute root, "Root:" and an empty root keep their written
    // text.
    const struct {
        std::string written;
        std::string loaded;
    } cases[] = {
        {"pages", folder + "/books/pages"},
        {"pages/", folder + "/books/pages"},
        {"../pages", folder + "/pages"},
        {".", folder + "/books"},
        {"/srv/pages", "/srv/pages"},  // absolute roots keep their meaning
        {"Root:", "Root:"},            // no page list was made
        {"", ""},
    };
    fs::create_directory(dir / "books");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string path = dir / "books/book.qbp";
        test::WriteFile(path, "[params]\r\nroot=" + c.written + "\r\nfiles=" + EncodeTextList({"index.htm"}) +
                                  "\r\n" + MinimalProject);
        BuilderState state;
        LoadProject(path, state);
        EXPECT_EQ(state.Root, c.loaded);
    }
    // Reading the text alone leaves the root as written.
    BuilderState state;
    // ReadProject has no file folder to join with, so it keeps the root text.
    ReadProject("[params]\r\nroot=pages\r\n" + MinimalProject, state);
    EXPECT_EQ(state.Root, "pages");
}

TEST(ProjectFile, UnreadableFileChangesNothing) {
    test::TempDir dir;
    const BuilderState before = test::SampleState();
    BuilderState state = before;
    // A missing file throws, and the state stays as it was.
    EXPECT_THROW(LoadProject(dir / "none.qbp", state), std::runtime_error);
    EXPECT_EQ(state, before);
}

// The project File/New loads: the defaults of a new window with the builder's own pictures.
BuilderState NewWindowState(const fs::path& pictures) {
    BuilderState state;
    // Each slot's glyph comes from the picture named after its key with ".bmp" added.
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot)
        state.Toolbar[slot].Glyph = test::ReadFile(pictures / (std::string(ToolbarGlyphKeys[slot]) + ".bmp"));
    state.Icon = test::ReadFile(pictures / "ebook.ico");
    return state;
}

TEST(ProjectFile, DefaultProjectHoldsTheNewWindowDefaults) {
    // The source folder is taken as two levels above the fixtures folder.
    const fs::path source = fs::path(QUILL_FIXTURES_DIR).parent_path().parent_path();
    const fs::path app = source / "builder/app";
    const BuilderState expected = NewWindowState(app / "pictures");
    // QUILL_WRITE_DEFAULT_PROJECT=1 writes the file anew, after a default or a picture changed.
    if (std::getenv("QUILL_WRITE_DEFAULT_PROJECT")) test::WriteFile(app / DefaultProjectFileName, ProjectText(expected));
    // The stored default project must equal the text written for the expected state, so a changed
    // default or picture without a rewritten file fails here.
    EXPECT_EQ(test::ReadFile(app / DefaultProjectFileName), ProjectText(expected));

    BuilderState state = test::SampleState();
    // Loading over the sample state must replace every field, leaving exactly the new-window
    // state.
    ASSERT_TRUE(LoadDefaultProject(app.string(), state));
    EXPECT_EQ(state, expected);
}

TEST(ProjectFile, NewWithoutDefaultProjectChangesNothing) {
    test::TempDir dir;
    const BuilderState before = test::SampleState();
    BuilderState state = before;
    // A folder without the default project gives false and leaves the state unchanged.
    EXPECT_FALSE(LoadDefaultProject(dir.Path().string(), state));
    EXPECT_EQ(state, before);
}

}  // namespace
}  // namespace quill::builder
