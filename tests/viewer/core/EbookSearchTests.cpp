/*
 * Runs SearchEbook over archives built in memory and checks what it reports through SearchEvents:
 * Found with each matching entry's name, Progress texts, Skipped with a reason, and Continue when
 * messages may run. Book and the raw archives put config.ini and folioview.dll first; these two
 * count as entries for the percentage but never get a report of their own. The tests cover report
 * order while worker threads finish out of order, skipped binary entries, text hidden inside tags,
 * the pacing of reports, stopping, damaged pages, a per-page inflate bound and matches cut by the
 * piece boundaries of a large page.
 */
#include "viewer/core/EbookSearch.h"

#include "package/Inflater.h"
#include "package/ZStreams.h"

#include "support/CompilerQuirks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace quill::viewer {
namespace {

using test::BuildArchive;
using test::BuildRawArchive;
using test::Deflate;

// Collects the found names and progress texts in the order the callbacks came.
struct Outcome {
    std::vector<std::string> found;
    std::vector<std::string> progress;
};

Outcome Search(const std::string& archive, std::string_view text, bool caseSensitive = false) {
    Outcome outcome;
    SearchEvents events;
    events.Found = [&](const std::string& name) { outcome.found.push_back(name); };
    events.Progress = [&](const std::string& progress) { outcome.progress.push_back(progress); };
    // Only archive.data() is passed, so the string must stay alive for the whole search; here it
    // is the caller's argument.
    SearchEbook(TRes_invoker(archive.data()), text, caseSensitive, events);
    return outcome;
}

std::string Book(std::vector<std::pair<std::string, std::string>> pages) {
    // Both leading entries contain "word", so their absence from Found shows they are never
    // searched.
    pages.insert(pages.begin(), {{"config.ini", "word"}, {"folioview.dll", "word"}});
    return BuildArchive(pages);
}

// Progress for entry index i of n entries is i * 100 / (n - 1) in integers, one text per page from
// index 2 on. With 2 pages, n = 4: page 0 at index 2 gives 200 / 3 = 66, page 1 gives 100. No
// pages give no texts.
TEST(EbookSearch, ProgressCountsEveryEntryInIntegerPercent) {
    const struct {
        int pages;
        std::vector<std::string> progress;
    } cases[] = {
        {0, {}},
        {1, {"100 percent done"}},
        {2, {"66 percent done", "100 percent done"}},
        {3, {"50 percent done", "75 percent done", "100 percent done"}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> pages;
        QUILL_IGNORE_GCC_RESTRICT_BEGIN
        for (int i = 0; i < c.pages; ++i) pages.push_back({"p" + std::to_string(i) + ".htm", "x"});
        QUILL_IGNORE_GCC_RESTRICT_END
        EXPECT_EQ(Search(Book(pages), "word").progress, c.progress) << c.pages << " pages";
    }
    // Integer arithmetic is exact: entry 29 of 51 is 58 percent, where 29 / 50 * 100 taken in
    // floating point is 57.99999... and truncates to 57.
    EXPECT_EQ(SearchProgressText(4, 8), "57 percent done");
    EXPECT_EQ(SearchProgressText(29, 51), "58 percent done");
    // 2147483646 * 100 lies far past the 32-bit range, yet the text is 100, so the arithmetic must
    // not overflow there.
    EXPECT_EQ(SearchProgressText(2147483646, 2147483647), "100 percent done");
}

TEST(EbookSearch, FindsPagesInArchiveOrderOutsideTagsSkippingBinaryOnes) {
    const std::string archive = Book({
        {"b.htm", "<p>a Word here</p>"},
        {"pic.JPG", "word"},
        {"pic.jpg", "word"},
        {"pic.jpeg", "word"},
        {"README", "word"},
        {"tag.htm", "<word class=\"word\">nothing</word>"},
        {"sub\\a.htm", "WORD"},
        {"none.htm", "w o r d"},
    });
    // pic.JPG and pic.jpg are skipped whatever the case of their extension, while .jpeg and an
    // entry with no extension are searched. tag.htm holds the word only inside tags, and none.htm
    // only spaced out, so neither is found.
    EXPECT_EQ(Search(archive, "word").found,
              (std::vector<std::string>{"b.htm", "pic.jpeg", "README", "sub\\a.htm"}));
    // With case sensitivity on, only the all-capitals page matches.
    EXPECT_EQ(Search(archive, "WORD", /*caseSensitive=*/true).found, std::vector<std::string>{"sub\\a.htm"});
    EXPECT_EQ(Search(archive, "word").progress.size(), 8u);  // skipped entries report progress too
}

// Pages of very different lengths, so that the worker threads finish them out of order.
TEST(EbookSearch, ReportsEveryEntryInArchiveOrder) {
    std::vector<std::pair<std::string, std::string>> pages;
    std::vector<std::string> expected;
    for (int i = 0; i < 400; ++i) {
        const bool holds = i % 3 == 0;
        // Every 50th page from page 1 gets 2,000,000 bytes of filler and the rest 0 to 1800, so
        // pages finish out of order. Every 11th page is a .gif and is skipped. Every 3rd holds the
        // word outside a tag.
        const std::size_t filler = i % 50 == 1 ? 2000000 : static_cast<std::size_t>(i % 7) * 300;
        QUILL_IGNORE_GCC_RESTRICT_BEGIN
        const std::string name = "p" + std::to_string(i) + (i % 11 == 0 ? ".gif" : ".htm");
        QUILL_IGNORE_GCC_RESTRICT_END
        pages.push_back({name, std::string(filler, 'z') + (holds ? "<b>Word</b>" : "<word>")});
        if (holds && i % 11 != 0) expected.push_back(name);
    }
    const Outcome outcome = Search(Book(pages), "word");
    EXPECT_EQ(outcome.found, expected);
    ASSERT_EQ(outcome.progress.size(), 400u);
    // Page i is entry i + 2 of 402, so each page gets one progress text, in archive order.
    for (std::int32_t i = 0; i < 400; ++i) EXPECT_EQ(outcome.progress[i], SearchProgressText(i + 2, 402));
}

// Progress comes at once, then at most once per interval, and the last always; messages run first
// one interval after the search began, so a search shorter than that runs none.
TEST(EbookSearch, PacedReportsComeAtMostOncePerIntervalAndTheLastAlways) {
    std::vector<std::pair<std::string, std::string>> pages;
    QUILL_IGNORE_GCC_RESTRICT_BEGIN
    for (int i = 0; i < 50; ++i) pages.push_back({"p" + std::to_string(i) + ".htm", "a word"});
    QUILL_IGNORE_GCC_RESTRICT_END
    const std::string archive = Book(pages);
    Outcome outcome;
    int continued = 0;
    SearchEvents events;
    events.Found = [&](const std::string& name) { outcome.found.push_back(name); };
    events.Progress = [&](const std::string& progress) { outcome.progress.push_back(progress); };
    // Continue counts its calls and always says go on; the count stays 0 because the one-hour
    // message interval never passes.
    events.Continue = [&] { return ++continued > 0; };
    events.ProgressInterval = std::chrono::hours(1);
    events.MessageInterval = std::chrono::hours(1);
    SearchEbook(TRes_invoker(archive.data()), "word", false, events);
    EXPECT_EQ(outcome.found.size(), 50u);
    // The first page, entry 2 of 52, reports 200 / 51 = 3 percent at once; the hour holds back the
    // rest until the last page's 100 percent.
    EXPECT_EQ(outcome.progress, (std::vector<std::string>{"3 percent done", "100 percent done"}));
    EXPECT_EQ(continued, 0);
}

// While a page is awaited, messages run once per interval: a page that takes longer than one
// lets them run before it is reported.
TEST(EbookSearch, MessagesRunWhileAPageIsAwaited) {
    const std::string archive = BuildRawArchive({{"config.ini", Deflate("")},
                                                 {"folioview.dll", Deflate("")},
                                                 {"slow.htm", test::DeflateBomb(std::uint64_t{16} << 20)},
                                                 {"a.htm", Deflate("word")}});
    std::vector<std::string> seen;
    SearchEvents events;
    events.Found = [&](const std::string& name) { seen.push_back(name); };
    events.Continue = [&] {
        seen.push_back("messages");
        // Returning false ends the search, so a.htm after the slow page is never reported.
        return false;
    };
    events.MessageInterval = std::chrono::milliseconds(1);
    SearchEbook(TRes_invoker(archive.data()), "word", false, events);
    EXPECT_EQ(seen, std::vector<std::string>{"messages"});
}

TEST(EbookSearch, StopsWhenAskedAfterTheCurrentEntry) {
    const std::string archive = Book({{"a.htm", "word"}, {"b.htm", "word"}, {"c.htm", "word"}});
    Outcome outcome;
    SearchEvents events;
    events.Found = [&](const std::string& name) { outcome.found.push_back(name); };
    // Continue turns false once two pages are found, so the search stops before c.htm.
    events.Continue = [&] { return outcome.found.size() < 2; };
    SearchEbook(TRes_invoker(archive.data()), "word", false, events);
    EXPECT_EQ(outcome.found, (std::vector<std::string>{"a.htm", "b.htm"}));
}

TEST(EbookSearch, ADamagedPageRaisesAndEndsTheSearchThere) {
    const std::string archive = BuildRawArchive({{"config.ini", Deflate("")},
                                                 {"folioview.dll", Deflate("")},
                                                 {"a.htm", Deflate("word")},
                                                 {"bad.htm", "not zlib"},
                                                 {"c.htm", Deflate("word")}});
    std::vector<std::string> found;
    SearchEvents events;
    events.Found = [&](const std::string& name) { found.push_back(name); };
    // The zlib failure on bad.htm propagates out of SearchEbook: a.htm before it has been
    // reported, and c.htm after it never is.
    EXPECT_ANY_THROW(SearchEbook(TRes_invoker(archive.data()), "word", false, events));
    EXPECT_EQ(found, std::vector<std::string>{"a.htm"});
}

// Pages are counted a piece at a time: a match cut by a piece's end is found, and a tag open
// across a piece's end still hides what is in it.
TEST(EbookSearch, FindsMatchesAcrossPiecesOfALargePage) {
    std::vector<std::pair<std::string, std::string>> pages;
    for (std::size_t cut = 1; cut < 6; ++cut) {
        // For cut 1 to 5, " needle " starts at 2 * SearchPieceBytes - cut, so the end of the
        // second piece falls just before the word (cut 1) or inside it.
        std::string split(SearchPieceBytes * 2 - cut, 'x');
        split += " needle ";
        std::string hidden(SearchPieceBytes - cut, 'x');
        // The tag opens cut bytes before the first piece ends, and its 70000-byte attribute
        // carries the word into later text that must still count as inside the tag.
        hidden += "<a title=\"" + std::string(70000, 'y') + " needle\">";
        pages.push_back({"split" + std::to_string(cut) + ".htm", split});
        pages.push_back({"hidden" + std::to_string(cut) + ".htm", hidden});
    }
    // Upper-case NEEDLE finds the lower-case text, since the search is case-insensitive by
    // default.
    const Outcome outcome = Search(Book(pages), "NEEDLE");
    EXPECT_EQ(outcome.found, (std::vector<std::string>{"split1.htm", "split2.htm", "split3.htm", "split4.htm",
                                                         "split5.htm"}));
}

// Every page is inflated within a bound: one past it is skipped and named, even when it holds the
// text before the bound, and the search goes on to the last page.
TEST(EbookSearch, APagePastTheBoundIsSkippedNamingItAndTheSearchGoesOn) {
    const std::string archive = BuildRawArchive({{"config.ini", Deflate("")},
                                                 {"folioview.dll", Deflate("")},
                                                 {"fits.htm", Deflate(std::string(1000, 'w'))},
                                                 {"bomb.htm", test::DeflateBomb(std::uint64_t{1} << 20)},
                                                 {"early.htm", Deflate("w" + std::string(1000, ' '))},
                                                 {"c.htm", Deflate("w")}});
    Outcome outcome;
    std::vector<std::string> skipped;
    SearchEvents events;
    events.Found = [&](const std::string& name) { outcome.found.push_back(name); };
    events.Skipped = [&](const std::string& name, const std::string& reason) {
        skipped.push_back(name + ": " + reason);
    };
    events.Progress = [&](const std::string& progress) { outcome.progress.push_back(progress); };
    // The last argument is the inflate bound in bytes and is inclusive. fits.htm at exactly 1000
    // bytes is searched, while early.htm at 1001 is skipped even though its match is its first
    // byte.
    SearchEbook(TRes_invoker(archive.data()), "w", false, events, 1000);
    EXPECT_EQ(outcome.found, (std::vector<std::string>{"fits.htm", "c.htm"}));
    EXPECT_EQ(skipped,
              (std::vector<std::string>{"bomb.htm: The page \"bomb.htm\" inflates to more than 1000 bytes.",
                                        "early.htm: The page \"early.htm\" inflates to more than 1000 bytes."}));
    // Skipped pages still count toward progress, so it reaches 100 percent.
    EXPECT_EQ(outcome.progress.back(), "100 percent done");
}

// A page is inflated whole, also past its first match: damage behind the match still ends the
// search there.
TEST(EbookSearch, DamageBehindAMatchStillEndsTheSearch) {
    std::string cut = Deflate("word " + std::string(std::size_t{3} << 20, 'x'));
    // Dropping the last 8 bytes cuts off the end of the stream, so the damage lies behind the
    // leading "word".
    cut.resize(cut.size() - 8);
    const std::string archive = BuildRawArchive(
        {{"config.ini", Deflate("")}, {"folioview.dll", Deflate("")}, {"cut.htm", cut}, {"c.htm", Deflate("word")}});
    std::vector<std::string> found;
    SearchEvents events;
    events.Found = [&](const std::string& name) { found.push_back(name); };
    EXPECT_THROW(SearchEbook(TRes_invoker(archive.data()), "word", false, events), ZlibError);
    // No Found comes for cut.htm because the whole page is inflated before its match is reported,
    // and c.htm is never reached.
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace quill::viewer
