/*
 * Tests the archive finders over real mapped files: the signature scan's skip and end margin,
 * failures of the mapping list and their reports, name lookup, the tool's own archive, ebook
 * archive validation and brand-number matching. FinderTest routes the finders' message and
 * terminate hooks into a list and a counter, and restores the default hooks when done. Each Find
 * call writes a fresh file, maps it into the fixture's own list and returns the archive's offset
 * from the start of the view.
 */
#include "branding/core/ArchiveFinder.h"
#include "branding/core/ToolSettings.h"

#include "BrandingFixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>

namespace quill::branding {
namespace {

using test::Signature;

// Records what the finders show and ask.
class FinderTest : public ::testing::Test {
protected:
    FinderTest() {
        FinderHooks hooks;
        // Messages are kept as "title: text", the form the expected lists below compare against.
        hooks.ShowMessage = [this](const std::string& text, const std::string& title) {
            messages.push_back(title + ": " + text);
        };
        // Termination is only counted, so a test goes on past a finder's request to end the
        // application.
        hooks.Terminate = [this] { ++terminations; };
        SetFinderHooks(std::move(hooks));
    }
    ~FinderTest() override { SetFinderHooks({}); }

    // Maps bytes written to a file and runs one finder on it; the offset of the archive found.
    std::optional<std::size_t> Find(const std::string& bytes, bool own) {
        // The list's count grows with each mapped file, so each call writes a new file and earlier
        // views stay valid.
        const std::string path = dir / ("file" + std::to_string(list.Count()));
        test::WriteFile(path, bytes);
        const auto* view = static_cast<const unsigned char*>(MapFile(list, path));
        bool found = true;
        const int index = IndexOfFile(list, path);
        const unsigned char* at = own ? OwnResourceEntryPoint(list, index, found) : ResourceEntryPoint(list, index, found);
        if (!found) return std::nullopt;
        // The offset is measured from the view's start; for example, a head of n bytes followed by
        // a second signature gives n.
        return static_cast<std::size_t>(at - view);
    }

    test::TempDir dir;
    TMappingCollection list;
    std::vector<std::string> messages;
    int terminations = 0;
};

TEST_F(FinderTest, ScanSkipsTheHeadsOccurrenceAndKeepsItsEndMargin) {
    const std::string sig = Signature();
    const std::string head = "head " + sig + " more head ";
    const std::string body(100, 'd');
    // Worked example for the margin: "starts at size - 30" leaves 14 bytes after a signature, so
    // the signature is 16 bytes and starts exactly 30 before the end, the last start the ebook
    // finder accepts. One byte less of tail puts it at 29, which only the own finder's 15-byte
    // margin still allows.
    const struct {
        const char* what;
        std::string bytes;
        std::optional<std::size_t> ebook;  // ResourceEntryPoint: skip 1, margin 30
        std::optional<std::size_t> own;    // OwnResourceEntryPoint: skip 1, margin 15
    } cases[] = {
        {"no occurrence", "an ordinary program" + body, std::nullopt, std::nullopt},
        {"one occurrence: a bare head", head + body, std::nullopt, std::nullopt},
        {"two occurrences", head + sig + body, head.size(), head.size()},
        {"four occurrences", head + sig + sig + sig + body, head.size(), head.size()},
        {"second starts at size - 30", head + sig + std::string(14, 'x'), head.size(), head.size()},
        {"second starts at size - 29", head + sig + std::string(13, 'x'), std::nullopt, head.size()},
        {"second ends at the last byte", head + sig, std::nullopt, head.size()},
        {"second cut short", head + sig.substr(0, 15), std::nullopt, std::nullopt},
    };
    // Each case runs both finders, each on a freshly written copy of the bytes.
    for (const auto& c : cases) {
        EXPECT_EQ(Find(c.bytes, false), c.ebook) << c.what;
        EXPECT_EQ(Find(c.bytes, true), c.own) << c.what;
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(terminations, 0);
}

TEST_F(FinderTest, SmallFilesAreScannedWithoutReadingPastTheirEnd) {
    const std::string three = Signature() + Signature() + Signature();
    // Prefixes of three signatures: the own finder needs the second signature complete at offset
    // 16, which takes 32 bytes; the ebook finder would need 46 bytes for its 30-byte margin, so it
    // finds nothing up to 40.
    for (std::size_t size = 1; size <= 40; ++size) {
        const std::string bytes = three.substr(0, size);
        EXPECT_EQ(Find(bytes, false), std::nullopt) << size;
        EXPECT_EQ(Find(bytes, true), size >= 32 ? std::optional<std::size_t>(16) : std::nullopt) << size;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(FinderTest, MappingListFailures) {
    // A missing file: no record, no message; the finder then reports the bad index.
    EXPECT_EQ(MapFile(list, dir / "missing.exe"), nullptr);
    // A file that cannot be opened leaves the list unchanged.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(messages.empty());
    bool found = true;
    // IndexOfFile gives -1 for the missing name, which the finder reports as out of bounds instead
    // of reading the list.
    EXPECT_EQ(ResourceEntryPoint(list, IndexOfFile(list, dir / "missing.exe"), found), nullptr);
    EXPECT_FALSE(found);
    // Index 0 is out of bounds too on an empty list, so the own finder reports the same message.
    EXPECT_EQ(OwnResourceEntryPoint(list, 0, found), nullptr);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error: In ResourceEntryPoint List out of bounds",
                                                  "Error: In ResourceEntryPoint List out of bounds"}));
    EXPECT_EQ(terminations, 0);

    // An empty file and a folder exist but give no view: recorded all the same, and a finder on
    // them asks the application to terminate.
    messages.clear();
    test::WriteFile(dir / "empty.exe", "");
    std::filesystem::create_directory(dir / "folder.exe");
    // Each is recorded with a null view, so its name is found as the last record.
    for (const std::string& name : {dir / "empty.exe", dir / "folder.exe"}) {
        EXPECT_EQ(MapFile(list, name), nullptr);
        ASSERT_EQ(IndexOfFile(list, name), list.Count() - 1);
        EXPECT_EQ(list[list.Count() - 1].MapView, nullptr);
        found = true;
        EXPECT_EQ(ResourceEntryPoint(list, IndexOfFile(list, name), found), nullptr);
        EXPECT_FALSE(found);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Error: Resourse pointer equals nil",
                                                  "Error: Resourse pointer equals nil"}));
    // One terminate request for each finder call on a null view.
    EXPECT_EQ(terminations, 2);
}

TEST_F(FinderTest, IndexOfFileComparesNamesExactlyAndPrefersTheLaterRecord) {
    test::WriteFile(dir / "Book.exe", "first");
    const std::string name = dir / "Book.exe";
    MapFile(list, name);
    // The same file through a different path spelling becomes a separate record, since names are
    // compared as given.
    MapFile(list, dir / "../" + dir.Path().filename().string() + "/Book.exe");
    MapFile(list, name);
    EXPECT_EQ(list.Count(), 3);
    // Three records match by name or not; the lookup returns the last match, index 2, not 0.
    EXPECT_EQ(IndexOfFile(list, name), 2);
    // Letter case counts: "book.exe" matches no record of "Book.exe".
    EXPECT_EQ(IndexOfFile(list, dir / "book.exe"), -1);

    // The view is read-only over a descriptor opened for reading.
    EXPECT_EQ(::fcntl(list[0].FileHandle, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(std::string(static_cast<const char*>(list[0].MapView), 5), "first");
}

TEST_F(FinderTest, OwnResourcesAreTheArchiveBehindTheToolsOwnBytes) {
    const std::string head = test::FakeHead("tool");
    test::WriteToolFile(dir / "tool.exe", head, {});
    ASSERT_TRUE(LocateOwnResources(dir / "tool.exe"));
    EXPECT_TRUE(OwnResourcesFound);
    const TMapping_rec& own = MappingCollection[IndexOfFile(MappingCollection, dir / "tool.exe")];
    // The own archive starts right after the head, at the view's start plus head.size(), and runs
    // to the end of the mapping.
    EXPECT_EQ(OwnResources, static_cast<const unsigned char*>(own.MapView) + head.size());
    EXPECT_EQ(OwnResourcesLength, own.MapSize - head.size());
    TResBranderSetup setup = ReadToolSettings(OwnResources, OwnResourcesLength);
    EXPECT_EQ(setup.Tags, (std::vector<std::string>{"NAME", "SITE"}));

    // A bare tool, and one whose archive reaches past the end of the file, have none.
    test::WriteFile(dir / "bare.exe", head);
    // A head holding its one signature and nothing after it has no archive.
    EXPECT_FALSE(LocateOwnResources(dir / "bare.exe"));
    EXPECT_FALSE(OwnResourcesFound);
    const std::string whole = test::ReadFile(dir / "tool.exe");
    test::WriteFile(dir / "cut.exe", whole.substr(0, whole.size() - 1));
    // An archive one byte short of its end is refused as well, and neither refusal shows a
    // message.
    EXPECT_FALSE(LocateOwnResources(dir / "cut.exe"));
    EXPECT_TRUE(messages.empty());
    // MappingCollection is global; clearing it keeps this test's mappings out of later tests.
    MappingCollection.Clear();
}

TEST(ReadEbookArchive, RefusesAnythingButAWellFormedEbookArchive) {
    using test::Deflate;
    const std::string settings = Deflate("[params]\r\nBrandID=ABC\r\n");
    const std::string good = test::BuildRawArchive({{"config.ini", settings}, {"folioview.dll", Deflate("lib")}});
    std::string hugeCount = good;
    // Byte 16 is overwritten so the entry count runs past the end of the bytes, as the case below
    // names it.
    hugeCount[16] = '\x7f';
    // Only an archive holding inflatable settings plus the library entry is accepted; one entry, a
    // cut, a count past the data or settings that are not zlib all give no value.
    const struct {
        const char* what;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"ebook", good, true},
        {"one entry only", test::BuildRawArchive({{"config.ini", settings}}), false},
        {"cut short", good.substr(0, good.size() - 1), false},
        {"count past the end", hugeCount, false},
        {"damaged settings", test::BuildRawArchive({{"config.ini", "not zlib"}, {"folioview.dll", Deflate("")}}),
         false},
    };
    for (const auto& c : cases) {
        auto ebook = ReadEbookArchive(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(ebook.has_value(), c.valid) << c.what;
        if (ebook) {
            // The one accepted case carries the settings built above, so its BrandID reads ABC.
            EXPECT_EQ(ebook->Setup.BrandID, "ABC");
        }
    }
}

TEST(IsNativeEbook, AWholeNumberLineInAnyLetterCase) {
    TResBranderSetup tool;
    // Numbers are matched as whole lines, blanks included, with letter case ignored: "4444" misses
    // " 4444", "5555" misses "5555 ", a prefix misses, and the lowercase number matches.
    tool.Numbers = {"00AA11BB22CC33DD", " 4444", "5555 ", "undefined"};
    const struct {
        const char* brandId;
        bool accepted;
    } cases[] = {
        {"00AA11BB22CC33DD", true}, {"00aa11bb22cc33dd", true}, {"4444", false},      {" 4444", true},
        {"5555", false},            {"00AA11BB", false},        {"undefined", true}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNativeEbook(tool, c.brandId), c.accepted) << '"' << c.brandId << '"';
    // A tool with no numbers accepts no ebook.
    EXPECT_FALSE(IsNativeEbook(TResBranderSetup{}, "00AA11BB22CC33DD"));
}

}  // namespace
}  // namespace quill::branding
