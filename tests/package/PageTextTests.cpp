#include "package/PageText.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

std::string Replace(const std::string& page, const std::string& search, const std::string& replacement,
                    bool caseSensitive) {
    MemoryStream dest;
    ReplaceOutsideTags(page, dest, search, replacement, caseSensitive);
    return dest.Bytes();
}

// OccurrenceFinder over the page given in pieces of the given size.
bool FoundInPieces(std::string_view page, const std::string& search, bool caseSensitive, std::size_t piece) {
    OccurrenceFinder finder(search, caseSensitive);
    for (std::size_t at = 0; at < page.size(); at += piece) finder.Feed(page.substr(at, piece));
    return finder.Found();
}

}  // namespace

TEST(PageText, ScanTable) {
    const struct {
        const char* page;
        const char* search;
        bool caseSensitive;
        int count;
        const char* replaced;  // every match replaced by "#"
    } cases[] = {
        {"", "a", false, 0, ""},
        {"plain text", "", false, 0, "plain text"},
        {"<b class=word>no</b>", "word", false, 0, "<b class=word>no</b>"},
        {"<word>word</word>", "word", true, 1, "<word>#</word>"},
        {"a <b> c", "<b", false, 0, "a <b> c"},
        {"<i>x</i> > y", ">", false, 3, "<i#x</i# # y"},
        {"ends with word", "word", false, 1, "ends with #"},
        {"ends with wor", "word", false, 0, "ends with wor"},
        {"Word WORD word", "word", false, 3, "# # #"},
        {"Word WORD word", "word", true, 1, "Word WORD #"},
        {"aaa", "aa", false, 1, "#a"},
        {"x<y z", "z", false, 0, "x<y z"},
        {"a<b>c", "a<b", true, 1, "#>c"},
        {"q<a>q", "a<", true, 0, "q<a>q"},
        {"<p>a>b</p>", ">b", true, 1, "<p>a#</p>"},
        {"<p>a<b>b</p>", ">b", true, 1, "<p>a<b#</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " / " + c.search);
        EXPECT_EQ(CountOccurrences(std::string_view(c.page), c.search, c.caseSensitive), c.count);
        EXPECT_EQ(OccursOutsideTags(c.page, c.search, c.caseSensitive), c.count != 0);
        // Given piece by piece, a match cut by a piece's end is still found, and a tag still hides.
        for (std::size_t piece : {1, 2, 3, 5})
            EXPECT_EQ(FoundInPieces(c.page, c.search, c.caseSensitive, piece), c.count != 0) << "pieces of " << piece;
        EXPECT_EQ(Replace(c.page, c.search, "#", c.caseSensitive), c.replaced);
    }
}

TEST(PageText, AMatchHoldingALessThanSignLeavesTheScanOutsideTags) {
    // "b<c" matches; the "<" inside it must not open a tag, so the later "d" is still found.
    EXPECT_EQ(Replace("ab<cd", "b<c", "X", true), "aXd");
    EXPECT_EQ(CountOccurrences(std::string_view("ab<c d"), "d", true), 0);  // without the match, "<" opens a tag
    EXPECT_EQ(Replace("ab<c d", "b<c", "X", true), "aX d");
}

TEST(PageText, CaseFoldingTouchesAsciiLettersOnly) {
    // "é" in UTF-8 (C3 A9) and "É" (C3 89) are different bytes and stay different.
    EXPECT_EQ(CountOccurrences(std::string_view("caf\xC3\xA9 CAF\xC3\x89"), "caf\xC3\xA9", false), 1);
    EXPECT_EQ(CountOccurrences(std::string_view("CAF\xC3\xA9"), "caf\xC3\xA9", false), 1);
}

TEST(PageText, EmptyReplacementDeletesAndReplacementIsWrittenAtTheDestPosition) {
    EXPECT_EQ(Replace("a-b-c", "-", "", true), "abc");
    MemoryStream dest(std::string("head"));
    dest.Seek(4);
    ReplaceOutsideTags(std::string_view("x"), dest, "x", "y", true);
    EXPECT_EQ(dest.Bytes(), "heady");
}

TEST(PageText, LongPageMatchesAcrossRuns) {
    std::string page, expected;
    for (int i = 0; i < 2000; ++i) {
        page += "<td class=\"Name\">Name " + std::to_string(i) + "</td>";
        expected += "<td class=\"Name\">ACME " + std::to_string(i) + "</td>";
    }
    EXPECT_EQ(CountOccurrences(std::string_view(page), "name", false), 2000);
    EXPECT_EQ(Replace(page, "Name", "ACME", true), expected);
}

TEST(PageText, TagsAndMatchesAtEveryOffsetOfLongRuns) {
    // The scan takes whole blocks of bytes at a time: move every tag and match through them.
    for (std::size_t shift = 0; shift < 40; ++shift) {
        const std::string pad(shift, 'x');
        const std::string page =
            pad + "<a title=\"" + pad + "key\">key" + pad + "</a>" + pad + " KEY<unclosed " + pad + "key";
        const std::string expected =
            pad + "<a title=\"" + pad + "key\">#" + pad + "</a>" + pad + " #<unclosed " + pad + "key";
        SCOPED_TRACE(shift);
        EXPECT_EQ(CountOccurrences(std::string_view(page), "key", false), 2);
        EXPECT_EQ(Replace(page, "key", "#", false), expected);
        EXPECT_EQ(CountOccurrences(std::string_view(page), "key", true), 1);
    }
}

// Whether a page holds a match is told by places tested sixteen at a time: move the only match,
// the tags that hide others, near misses and the cuts between pieces through those blocks.
TEST(PageText, TheFirstMatchOutsideTagsIsFoundAtEveryOffset) {
    for (std::size_t shift = 0; shift < 40; ++shift) {
        const std::string pad(shift, 'k');
        const std::string hidden = pad + "<a title=\"" + pad + "key\">kay kez" + pad + "</a>" + pad;
        const struct {
            std::string page;
            bool found;
        } cases[] = {
            {hidden + " kEy" + pad, true},
            {hidden + "<unclosed key " + pad, false},
            {hidden + "ke", false},
            {hidden + ">key", true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(shift) + ": " + c.page);
            EXPECT_EQ(OccursOutsideTags(c.page, "KEY", false), c.found);
            EXPECT_FALSE(OccursOutsideTags(c.page, "KEY", true));
            for (std::size_t piece : {1, 2, 7, 16, 17, 64})
                EXPECT_EQ(FoundInPieces(c.page, "key", false, piece), c.found) << "pieces of " << piece;
        }
    }
}
