/*
 * Checks that HtmlHighlighter replaces each search match in the text a reader sees with a marker.
 * It leaves markup alone: tags and their attributes, comments, declarations, character references,
 * and the bodies of script, style, textarea and title. Every page is fed whole and in small
 * pieces, and each way must give the same bytes. So the highlighter must hold back a possible tag,
 * reference or match across a piece's end and release it on Finish, which also resets it for the
 * next page.
 */
#include "package/HtmlHighlighter.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

// The page marked with "#" for every match, given in pieces of the given size.
std::string Marked(std::string_view page, const std::string& search, bool caseSensitive, std::size_t piece) {
    HtmlHighlighter highlighter(search, "#", caseSensitive);
    std::string out;
    // Each Feed appends what is settled to out; the last piece may be shorter, and substr clips it
    // to the page.
    for (std::size_t at = 0; at < page.size(); at += piece) highlighter.Feed(page.substr(at, piece), out);
    // Finish releases bytes still held back, such as the partial match in "the colo", which goes
    // out unmarked.
    highlighter.Finish(out);
    return out;
}

}  // namespace

TEST(HtmlHighlighter, MarksOnlyTextAReaderSees) {
    // Matches don't overlap and are taken leftmost first: in "aaa" the search "aa" marks bytes 0
    // and 1 and leaves the last a. A "<" is text when no tag can follow it, so "< color" matches
    // but "a<b" does not; "x &amp y" gives no match for "& y" while "x & y" does.
    const struct {
        const char* page;
        const char* search;
        bool caseSensitive;
        const char* marked;
    } cases[] = {
        {"<title>color</title><p>color</p>", "color", false, "<title>color</title><p>#</p>"},
        {"<script>var color = 1 < 2;</script>color", "color", false, "<script>var color = 1 < 2;</script>#"},
        {"<style>p { color: red }</style><p>Color</p>", "color", false, "<style>p { color: red }</style><p>#</p>"},
        {"<textarea>color</textarea>color", "color", false, "<textarea>color</textarea>#"},
        {"<SCRIPT type=\"x\">color</ScRiPt >color", "color", false, "<SCRIPT type=\"x\">color</ScRiPt >#"},
        {"<script>color</scripts>color</script>color", "color", false, "<script>color</scripts>color</script>#"},
        {"<script>if (a</b) color()</script>color", "color", false, "<script>if (a</b) color()</script>#"},
        {"<titles>color</titles>", "color", false, "<titles>#</titles>"},
        {"<!-- color > color -->color", "color", false, "<!-- color > color -->#"},
        {"<!-- a -- b --!>color", "color", false, "<!-- a -- b --!>#"},
        {"<!---->color<!-->color<!--->color", "color", false, "<!---->#<!-->#<!--->#"},
        {"<!DOCTYPE html>color<?xml color?>color", "color", false, "<!DOCTYPE html>#<?xml color?>#"},
        {"</>color</ color>color", "color", false, "</>#</ color>#"},
        {"<a title=\"x > color\">color</a>", "color", false, "<a title=\"x > color\">#</a>"},
        {"<a title = 'color>'>color</a>", "color", false, "<a title = 'color>'>#</a>"},
        {"<a b=x\"y>color", "color", false, "<a b=x\"y>#"},
        {"<color>color</color>", "color", true, "<color>#</color>"},
        {"&amp;amp &#8217;8217 &#x41;x41", "amp", false, "&amp;# &#8217;8217 &#x41;x41"},
        {"&#8217;8217", "8217", false, "&#8217;#"},
        {"AT&T and R&D;", "T&T", false, "A# and R&D;"},
        {"a < color <color> a<b", "< color", false, "a # <color> a<b"},
        {"a<b", "a<b", false, "a<b"},
        {"x &amp y", "& y", false, "x &amp y"},
        {"x & y", "& y", false, "x #"},
        {"Color COLOR color", "color", true, "Color COLOR #"},
        {"Color COLOR color", "color", false, "# # #"},
        {"caf\xC3\xA9 CAF\xC3\x89", "caf\xC3\xA9", false, "# CAF\xC3\x89"},
        {"aaa", "aa", false, "#a"},
        {"the color", "color", false, "the #"},
        {"the colo", "color", false, "the colo"},
        {"an unclosed <tag color", "color", false, "an unclosed <tag color"},
        {"ends with <", "<", false, "ends with #"},
        {"plain", "", false, "plain"},
        {"", "x", false, ""},
    };
    for (const auto& c : cases) {
        // The trace names the page and search, so a failing row is told apart from the rest.
        SCOPED_TRACE(std::string(c.page) + " / " + c.search);
        // Every piece size moves every tag, reference and match across a piece's end.
        for (std::size_t piece : {1000, 1, 2, 3, 5, 7})
            EXPECT_EQ(Marked(c.page, c.search, c.caseSensitive, piece), c.marked) << "pieces of " << piece;
    }
}

// Nothing carries over a Finish: the open script ending the first page, the open comment ending
// the second and the "wor" ending the third are forgotten, so "word" starting the second page is
// marked and the split "wor" + "d" is not.
TEST(HtmlHighlighter, StartsOverForEachPage) {
    HtmlHighlighter highlighter("word", "#", false);
    std::string out;
    highlighter.Feed("<p>word <script>word", out);
    highlighter.Finish(out);
    highlighter.Feed("word <!-- word", out);
    highlighter.Finish(out);
    highlighter.Feed("wor", out);
    highlighter.Finish(out);
    highlighter.Feed("d", out);
    highlighter.Finish(out);
    EXPECT_EQ(out, "<p># <script>word# <!-- wordword");
}

// Memory stays bounded: whatever the page, a piece's bytes go out but for a few held back.
TEST(HtmlHighlighter, HoldsBackNoMoreThanTheSearchAndAReference) {
    const std::string search(40, 'a');
    HtmlHighlighter highlighter(search + "b", "#", false);
    std::string out;
    std::size_t fed = 0;
    const std::string pieces[] = {std::string(1 << 20, 'a'), "&" + std::string(31, 'x'), std::string(1000, 'a') + "&#",
                                  std::string(1 << 16, '9')};
    for (const std::string& piece : pieces) {
        highlighter.Feed(piece, out);
        fed += piece.size();
        // The bound is the search's 41 bytes for a match still possible, plus 33 for an unfinished
        // reference; "&#" followed by 65536 nines shows a reference that never ends is not held
        // without limit.
        EXPECT_LE(fed - out.size(), search.size() + 1 + 33);
    }
    highlighter.Finish(out);
    // No "b" ever comes, so nothing is marked and after Finish every fed byte has gone out.
    EXPECT_EQ(out.size(), fed);
}
