/*
 * Tests the branding core through three entry points. BrandStream applies find-and-replace pairs
 * to text outside tags, and can refuse a pass before it runs if the pass would grow the page past
 * a limit. TDaruravor::Rebrand inflates each entry that is not a binary, hands it to a callback,
 * recompresses it at the chosen level and writes the entries back to back behind the directory.
 * WriteBrandedEbook writes a head, the rebranded archive and a patched size field, keeps the
 * source's mode, and leaves an existing target untouched on failure. The RebrandTest and
 * BrandedCopyTest fixtures build the archives and files these cases run on.
 */
#include "branding/core/BrandedCopy.h"
#include "branding/core/ArchiveFinder.h"
#include "branding/core/Daruravor.h"

#include "BrandingFixtures.h"
#include "package/SizeRule.h"
#include "package/ZStreams.h"
#include "support/ExeFixtures.h"
#include "support/SameBytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quill::branding {
namespace {

// Moves the source to its end before the call, as Rebrand does for its callbacks, so the result
// cannot depend on the source's read position.
std::string Brand(const std::string& page, const ReplacementList& list, bool caseSensitive) {
    MemoryStream source(page);
    source.Seek(source.Size());
    MemoryStream target;
    // The prefix shows that BrandStream writes after what the target already holds; the four bytes
    // are cut off again on return.
    target.Write("pre:");
    BrandStream(source, target, list, caseSensitive);
    EXPECT_EQ(source.Bytes(), page) << "the source was changed";
    return target.Bytes().substr(4);
}

// Each pair is a separate pass over the whole page. With case ignored, "x" already takes both x
// and X, so "X" finds nothing and the result is "1 1". In the chain case, a becomes b and then b
// becomes c.
TEST(BrandStream, AppliesEveryPairInOrderOutsideTags) {
    const struct {
        const char* what;
        std::string page;
        ReplacementList list;
        bool caseSensitive;
        std::string expected;
    } cases[] = {
        {"no pairs: unchanged", "<p class=x>a b</p>", {}, false, "<p class=x>a b</p>"},
        {"nothing inside tags", "<a href=NAME>NAME</a>", {{"NAME", "Ann"}}, true, "<a href=NAME>Ann</a>"},
        {"empty replacement deletes", "x1x2<x>", {{"x", ""}}, false, "12<x>"},
        {"find text with =", "a=b a=c", {{"a=b", "c"}}, false, "c a=c"},
        {"case ignored: first pass takes both", "x X", {{"x", "1"}, {"X", "2"}}, false, "1 1"},
        {"case sensitive", "x X", {{"x", "1"}, {"X", "2"}}, true, "1 2"},
        {"later pairs see earlier output", "a", {{"a", "b"}, {"b", "c"}}, false, "c"},
    };
    for (const auto& c : cases) EXPECT_EQ(Brand(c.page, c.list, c.caseSensitive), c.expected) << c.what;
}

// The page a pass would make is counted before the pass runs: only matches outside tags grow it.
TEST(BrandStream, APassThatWouldGrowThePagePastTheLimitIsRefusedBeforeItRuns) {
    // Worked example: "a"→"bb" adds one byte for each of the 97 matches outside the tag, so 103
    // becomes 200, which passes at 200 and fails at 199. Chained with "b"→"cc", the second pass
    // adds 194 more, giving 394, which is over 390. "aa"→"b" yields 6 + 49 = 55 bytes, yet it
    // passes a limit of 10 because the page does not grow.
    MemoryStream source("<aaaa>" + std::string(97, 'a'));  // 103 bytes, 97 matches outside the tag
    const struct {
        const char* what;
        ReplacementList list;
        std::uint64_t limit;
        bool refused;
    } cases[] = {
        {"grows to the limit", {{"a", "bb"}}, 200, false},
        {"one byte past", {{"a", "bb"}}, 199, true},
        {"shrinking pairs pass", {{"aa", "b"}}, 10, false},
        {"a later pass counts the earlier one's page", {{"a", "bb"}, {"b", "cc"}}, 390, true},
    };
    for (const auto& c : cases) {
        MemoryStream target;
        if (c.refused) {
            EXPECT_THROW(BrandStream(source, target, c.list, true, c.limit), StreamLimitError) << c.what;
            // The refusal comes before any output, so the target stays empty.
            EXPECT_EQ(target.Size(), 0u) << c.what;
        } else {
            EXPECT_NO_THROW(BrandStream(source, target, c.list, true, c.limit)) << c.what;
        }
    }
}

// Runs Rebrand on in-memory archives and reads the output back from a real file.
class RebrandTest : public ::testing::Test {
protected:
    // Rebrands archive into a file behind a short head; returns the new archive's bytes.
    std::string Rebrand(const std::string& archive, const TBrandCallback& callback, std::uint8_t level = 3) {
        TDaruravor daruravor(archive.data(), archive.size(), callback);
        daruravor.Level = level;
        FileStream out(dir / "out.exe", FileStream::Mode::Create);
        out.Write("HEAD");
        daruravor.Rebrand(out);
        out.Close();
        const std::string file = test::ReadFile(dir / "out.exe");
        EXPECT_EQ(file.substr(0, 4), "HEAD");
        return file.substr(4);
    }

    test::TempDir dir;
};

// Checks the layout rule: data back to back behind the directory, nothing after the last entry.
void ExpectLayout(const std::string& archive) {
    TRes_invoker invoker = TRes_invoker::OpenChecked(archive.data(), archive.size());
    // The first entry's data must start right where the directory for EntryCount entries ends.
    std::uint64_t next = EntryPosition(static_cast<std::uint64_t>(invoker.EntryCount()));
    for (std::int32_t i = 0; i < invoker.EntryCount(); ++i) {
        EXPECT_EQ(static_cast<std::uint64_t>(invoker.GetEntry(i).Offset), next) << i;
        next += static_cast<std::uint64_t>(invoker.GetEntry(i).Size);
    }
    // Each offset must equal the previous offset plus its size. The last entry must end at the
    // archive's length, so no slack may remain anywhere.
    EXPECT_EQ(next, archive.size());
}

// An archive with only the two leading entries has no page, so the callback must never run and the
// output must equal the input byte for byte.
TEST_F(RebrandTest, WithoutPagesOrWithoutCallbackTheArchiveIsUnchanged) {
    const std::string twoEntries = test::BuildArchive({{"config.ini", "[params]\r\n"}, {"folioview.dll", "lib"}});
    EXPECT_EQ(Rebrand(twoEntries, [](MemoryStream&, MemoryStream&, int) { FAIL() << "no page to brand"; }),
              twoEntries);

    std::string withPages = test::BuildArchive(
        {{"config.ini", "c"}, {"folioview.dll", "lib"}, {"index.htm", "NAME"}, {"logo.gif", "GIF"}});
    // Bytes past a name's length travel along with entries 0 and 1.
    withPages[HeaderSize + 200] = 'z';
    // With no callback, even pages are copied as stored, including the altered directory byte.
    EXPECT_EQ(Rebrand(withPages, nullptr), withPages);
}

TEST_F(RebrandTest, BinaryExtensionsAreCopiedAndOtherPagesRebranded) {
    // Matching ignores case ("LOGO.JPG", "a.Gif") and any folder prefix. "photo.jpeg", a name
    // without a dot, and a dot that sits only in a folder name ("dir.old\\page") all count as
    // pages.
    const std::vector<std::string> copied = {"pics\\logo.jpg", "LOGO.JPG", "applet.class", "setup.exe",
                                             "a.Gif", "b.zip", "c.png"};
    const std::vector<std::string> branded = {"index.htm", "style.css", "readme", "photo.jpeg", "dir.old\\page"};
    // The two leading entries also contain NAME, yet they are checked below as byte-exact copies,
    // never branded.
    std::vector<test::TestEntry> entries = {{"config.ini", test::Deflate("NAME", 1)},
                                            {"folioview.dll", test::Deflate("NAME", 1)}};
    for (const auto& name : copied) entries.push_back({name, test::Deflate("NAME in " + name, 1)});
    for (const auto& name : branded) entries.push_back({name, test::Deflate("NAME in " + name, 1)});
    const std::string source = test::BuildRawArchive(entries);

    std::vector<std::string> seen;
    const std::string result = Rebrand(source, [&](MemoryStream& page, MemoryStream& target, int) {
        seen.push_back(page.Bytes());
        // The callback receives the inflated page positioned at its end.
        EXPECT_EQ(page.Position(), page.Size());
        BrandStream(page, target, {{"NAME", "Ann"}}, true);
    });
    ExpectLayout(result);
    TRes_invoker before = TRes_invoker::OpenChecked(source.data(), source.size());
    TRes_invoker after = TRes_invoker::OpenChecked(result.data(), result.size());
    ASSERT_EQ(after.EntryCount(), before.EntryCount());
    for (std::int32_t i = 0; i < after.EntryCount(); ++i) {
        const TResEntry b = before.GetEntry(i);
        const TResEntry a = after.GetEntry(i);
        const std::string name = EntryName(a);
        EXPECT_EQ(name, EntryName(b));
        const std::string text = test::ExtractBytes(after, i);
        // Relies on the entry order: the two leading entries, then the copied names, then the
        // branded ones.
        if (i < 2 + static_cast<int>(copied.size())) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.Archive) + a.Offset, a.Size),
                      std::string(reinterpret_cast<const char*>(before.Archive) + b.Offset, b.Size))
                << name << " was not copied";
        } else {
            EXPECT_EQ(text, "Ann in " + name);
        }
    }
    // The callback ran once for each branded page and for nothing else.
    EXPECT_EQ(seen.size(), branded.size());
}

TEST_F(RebrandTest, PercentagesAndTheEbooksLevel) {
    // A 407-byte page made mostly of one repeated letter compresses well, so a stored page can be
    // told apart from a compressed one.
    const std::string page = "<p>" + std::string(400, 'q') + "</p>";
    const std::string source = test::BuildArchive(
        {{"config.ini", "c"}, {"folioview.dll", "lib"}, {"a.htm", page}, {"b.gif", "GIF"}, {"c.htm", page}});
    // The zlib header's second byte tells the level class.
    const unsigned char levelFlags[] = {0x01, 0x01, 0x9C, 0xDA};
    for (std::uint8_t level = 0; level < 4; ++level) {
        std::vector<int> percents;
        const std::string result = Rebrand(
            source,
            [&](MemoryStream& from, MemoryStream& to, int percent) {
                percents.push_back(percent);
                // Copying the page unchanged means extraction must give back the original at every
                // level.
                to.Write(from.Bytes());
            },
            level);
        // Pages sit at index 2 and 4 of 5 entries, so they report 3 of 5 = 60 and 5 of 5 = 100.
        // The gif at index 3 reports nothing.
        EXPECT_EQ(percents, (std::vector<int>{60, 100})) << "copied entries report nothing";
        ExpectLayout(result);
        TRes_invoker after = TRes_invoker::OpenChecked(result.data(), result.size());
        for (std::int32_t i : {2, 4}) {
            EXPECT_EQ(after.Archive[after.GetEntry(i).Offset + 1], levelFlags[level]) << int(level);
            EXPECT_EQ(test::ExtractBytes(after, i), page);
        }
        // Level 0 stores the page: the stream is longer than the page.
        if (level == 0) {
            EXPECT_GT(after.GetEntry(2).Size, static_cast<std::int32_t>(page.size()));
        }
    }

    // A callback that writes nothing leaves an empty page.
    const std::string emptied = Rebrand(source, [](MemoryStream&, MemoryStream&, int) {});
    // Extracting the empty page gives "", not an error.
    EXPECT_EQ(test::ExtractBytes(TRes_invoker::OpenChecked(emptied.data(), emptied.size()), 2), "");
}

TEST_F(RebrandTest, RefusesArchivesOutsideTheirBytesAndRaisesOnADamagedPage) {
    const std::string one = test::BuildArchive({{"config.ini", "c"}});
    // An archive with a single entry is refused at construction.
    EXPECT_THROW(TDaruravor(one.data(), one.size(), nullptr), ArchiveError);
    const std::string two = test::BuildArchive({{"config.ini", "c"}, {"folioview.dll", "lib"}});
    // Claiming one byte less than the archive holds leaves the last entry outside the given bytes,
    // which is refused.
    EXPECT_THROW(TDaruravor(two.data(), two.size() - 1, nullptr), ArchiveError);

    const std::string damaged = test::BuildRawArchive(
        {{"config.ini", test::Deflate("c")}, {"folioview.dll", test::Deflate("l")}, {"index.htm", "not zlib"}});
    TDaruravor daruravor(damaged.data(), damaged.size(), [](MemoryStream&, MemoryStream&, int) {});
    FileStream out(dir / "out.exe", FileStream::Mode::Create);
    EXPECT_THROW(daruravor.Rebrand(out), ZlibError);
}

TEST_F(RebrandTest, APageToRebrandPastThePageLimitIsRefused) {
    // fits.htm inflates to exactly the limit and passes. big.htm is one byte over and is refused
    // with its name in the message.
    const std::string archive = test::BuildArchive({{"config.ini", "c"},
                                                    {"folioview.dll", "lib"},
                                                    {"fits.htm", std::string(1000, 'a')},
                                                    {"big.htm", std::string(1001, 'a')}});
    TDaruravor daruravor(archive.data(), archive.size(),
                         [](MemoryStream& page, MemoryStream& out, int) { out.Write(page.Bytes()); });
    daruravor.PageLimit = 1000;
    FileStream out(dir / "out.exe", FileStream::Mode::Create);
    try {
        daruravor.Rebrand(out);
        FAIL() << "rebranded";
    } catch (const PageTooLargeError& e) {
        EXPECT_NE(std::string(e.what()).find("\"big.htm\" inflates to more than"), std::string::npos) << e.what();
    }
    // A rewritten page longer than the limit, or a limit the callback reached.
    const TBrandCallback growing[] = {
        [](MemoryStream& page, MemoryStream& rewritten, int) { rewritten.Write(page.Bytes() + page.Bytes()); },
        [](MemoryStream& page, MemoryStream& rewritten, int) { BrandStream(page, rewritten, {{"a", "aa"}}, true, 1000); },
    };
    // fits.htm comes before big.htm, so both growing callbacks fail on fits.htm first. The second
    // one reaches BrandStream's own limit, and that surfaces as the same PageTooLargeError.
    for (const TBrandCallback& callback : growing) {
        TDaruravor grower(archive.data(), archive.size(), callback);
        grower.PageLimit = 1000;
        try {
            grower.Rebrand(out);
            FAIL() << "rebranded";
        } catch (const PageTooLargeError& e) {
            EXPECT_STREQ(e.what(), "The page \"fits.htm\" grows past 1000 bytes when branded and cannot be branded.");
        }
    }
    // Binary entries are copied as they are, whatever they inflate to.
    const std::string picture =
        test::BuildArchive({{"config.ini", "c"}, {"folioview.dll", "lib"}, {"big.gif", std::string(1001, 'a')}});
    // The gif inflates past the limit, but copied entries are never inflated-checked against
    // PageLimit.
    TDaruravor copier(picture.data(), picture.size(), [](MemoryStream&, MemoryStream&, int) {});
    copier.PageLimit = 1000;
    FileStream copy(dir / "copy.exe", FileStream::Mode::Create);
    EXPECT_NO_THROW(copier.Rebrand(copy));
}

class BrandedCopyTest : public ::testing::Test {
protected:
    BrandedCopyTest() {
        // Gives the source the mode 0750 so the test can show that the branded copy takes the
        // source's mode rather than a default, then maps the file into list.
        test::WriteEbookFile(source, head, {});
        ::chmod(source.c_str(), 0750);
        MapFile(list, source);
    }

    BrandedCopy Copy(TBrandCallback callback) {
        const TMapping_rec& record = list[0];
        BrandedCopy copy;
        copy.Source = &record;
        // The archive starts right after the head inside the mapped view, and its length is the
        // rest of the mapping.
        copy.Archive = static_cast<const unsigned char*>(record.MapView) + head.size();
        copy.ArchiveLength = record.MapSize - head.size();
        copy.Callback = std::move(callback);
        return copy;
    }

    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
        // Sorted so the folder listing can be compared regardless of directory iteration order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // dir is declared before source and target, so it already exists when their paths are built
    // from it.
    test::TempDir dir;
    const std::string head = test::MakePe32() + test::Signature();
    const std::string source = dir / "book.exe";
    const std::string target = dir / "branded.exe";
    TMappingCollection list;
};

TEST_F(BrandedCopyTest, WritesHeadArchiveAndSizeOfCodeWithTheSourcesMode) {
    // A stale target shows that WriteBrandedEbook replaces an existing file.
    test::WriteFile(target, "an older file");
    WriteBrandedEbook(Copy([](MemoryStream& page, MemoryStream& out, int) { BrandStream(page, out, {{"NAME", "Ann"}}, true); }),
                      target);
    const std::string file = test::ReadFile(target);
    const std::string original = test::ReadFile(source);
    std::string expectedHead = head;
    // Only the int32 at 64 + 28 may differ from the source head, and it must hold SizeOfCodeFor
    // the whole new file size.
    test::PutInt32(expectedHead, 64 + 28, SizeOfCodeFor(file.size()));
    EXPECT_EQ(file.substr(0, head.size()), expectedHead);
    TRes_invoker branded = test::ArchiveBehind(file, head.size());
    // Only NAME was a pair, so SITE stays as it is.
    EXPECT_EQ(test::ExtractBytes(branded, 2), "<b>Ann</b> at SITE");
    EXPECT_EQ(test::ExtractBytes(branded, 1), test::LoadableLibrary());
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0750));
    EXPECT_PRED_FORMAT2(test::SameBytes, original, test::ReadFile(source));
    // Besides the target, no temporary or extra file is left in the folder.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"book.exe", "book.exe.pages", "branded.exe"}));
}

TEST_F(BrandedCopyTest, AFailedWriteLeavesThePreviousTargetAndNoOtherFile) {
    test::WriteFile(target, "an older file");
    // The callback throws on the first page, halfway through the write.
    auto failing = [](MemoryStream&, MemoryStream&, int) { throw std::runtime_error("page failed"); };
    EXPECT_THROW(WriteBrandedEbook(Copy(failing), target), std::runtime_error);
    EXPECT_EQ(test::ReadFile(target), "an older file");
    // Failing toward a target that did not exist leaves no new.exe behind.
    EXPECT_THROW(WriteBrandedEbook(Copy(failing), dir / "new.exe"), std::runtime_error);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"book.exe", "book.exe.pages", "branded.exe"}));
}

TEST_F(BrandedCopyTest, APageInflatingPast256MiBIsRefusedAndNothingIsWritten) {
    const std::string bomb = dir / "bomb.exe";
    test::WriteFile(bomb, head + test::BuildRawArchive({{"config.ini", test::Deflate("[params]\r\n")},
                                                        {"folioview.dll", test::Deflate("lib")},
                                                        {"big.htm", test::DeflateBomb(MaxInflatedEntrySize + 1)}}));
    MapFile(list, bomb);
    // The bomb file is the second mapping, so its record is list[1].
    const TMapping_rec& record = list[1];
    BrandedCopy copy;
    copy.Source = &record;
    copy.Archive = static_cast<const unsigned char*>(record.MapView) + head.size();
    copy.ArchiveLength = record.MapSize - head.size();
    copy.Callback = [](MemoryStream& page, MemoryStream& out, int) { BrandStream(page, out, {{"NAME", "Ann"}}, true); };
    try {
        WriteBrandedEbook(copy, target);
        FAIL() << "written";
    } catch (const PageTooLargeError& e) {
        // The limit is fixed at MaxInflatedEntrySize, and the message states it in MiB.
        EXPECT_STREQ(e.what(), "The page \"big.htm\" inflates to more than 256 MiB and cannot be branded.");
    }
    // No branded.exe was created, because the refusal came before anything was written.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"bomb.exe", "book.exe", "book.exe.pages"}));
}

TEST_F(BrandedCopyTest, APageGrowingPastThePageLimitIsRefusedAndNothingIsWritten) {
    test::WriteFile(target, "an older file");
    BrandedCopy copy = Copy([](MemoryStream& page, MemoryStream& out, int) {
        // Replacing NAME with 64 bytes of N pushes the page past the 64-byte limit BrandStream is
        // given.
        BrandStream(page, out, {{"NAME", std::string(64, 'N')}}, true, 64);
    });
    copy.PageLimit = 64;
    try {
        WriteBrandedEbook(copy, target);
        FAIL() << "written";
    } catch (const PageTooLargeError& e) {
        EXPECT_NE(std::string(e.what()).find("grows past 64 bytes when branded"), std::string::npos) << e.what();
    }
    // The old target survives the refusal unchanged.
    EXPECT_EQ(test::ReadFile(target), "an older file");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"book.exe", "book.exe.pages", "branded.exe"}));
}

}  // namespace
}  // namespace quill::branding
