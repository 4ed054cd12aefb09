/*
 * Checks the HTML of the generated navigation and about pages, and the ReplaceAll helper that
 * those pages rely on. A navigation page is a start-page link, a heading, and then one paragraph
 * per bookmark. An about page joins its lines and points host tokens at the local server.
 * ReplaceAll keeps replacing until no match is left.
 */
#include "viewer/core/GeneratedPages.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace quill::viewer {
namespace {

// Every generated page is wrapped in Head and Tail, so each expectation is built as Head + content
// + Tail.
constexpr const char* Head = "<HTML><BODY><font face=\"Verdana, Arial, Helvetica, sans-serif\" size=\"2\">";
constexpr const char* Tail = "</font></BODY></HTML>";

TEST(NavigationPage, BookmarksLocalExternalAndCapitalHttp) {
    TResSetup setup;
    setup.StartPage = "start page.htm";
    setup.Bookmarks = {"Chapter 1=ch1\\one.htm", "Site=see http://example.com/x", "Loud=HTTP://example.com/",
                       "no equals sign"};
    EXPECT_EQ(BuildNavigationPage(setup, "5056"),
              std::string(Head) + "<a href=\"http://127.0.0.1:5056/start page.htm\">Go to start page</a>" +
                  "<H3>Bookmarks:</H3>" +
                  "<p><a href=\"http://127.0.0.1:5056/ch1\\one.htm\">Chapter 1</a></p>" +
                  "<p><a href=\"see http://example.com/x\">Site</a></p>" +
                  "<p><a href=\"http://127.0.0.1:5056/HTTP://example.com/\">Loud</a></p>" +
                  "<p><a href=\"http://127.0.0.1:5056/no equals sign\"></a></p>" + Tail);
}

TEST(NavigationPage, WithoutBookmarksHoldsStartLinkAndHeading) {
    TResSetup setup;
    setup.StartPage = "index.htm";
    EXPECT_EQ(BuildNavigationPage(setup, "5055"),
              std::string(Head) + "<a href=\"http://127.0.0.1:5055/index.htm\">Go to start page</a><H3>Bookmarks:</H3>" +
                  Tail);
}

TEST(AboutPage, JoinsLinesAndPointsEveryHostTokenAtTheServer) {
    TResSetup setup;
    setup.About = {"<img src=\"http://ebook.local/pics/logo.png\">", "By us. <a href=\"http://ebook.local/a.htm\">a</a>"};
    EXPECT_EQ(BuildAboutPage(setup, "5055"),
              std::string(Head) + "<img src=\"http://127.0.0.1:5055/pics/logo.png\">" +
                  "By us. <a href=\"http://127.0.0.1:5055/a.htm\">a</a>" + Tail);
    // With no About lines the page is only Head followed by Tail.
    setup.About.clear();
    EXPECT_EQ(BuildAboutPage(setup, "5055"), std::string(Head) + Tail);
}

TEST(AboutPage, HostTokenCannotOccurInsideALocalAddress) {
    // Ports of one to five digits are tried, so putting the address in place of the token can
    // never form a new token.
    for (const char* port : {"5055", "65535", "1"})
        EXPECT_EQ(std::string("127.0.0.1:").append(port).find(AboutHostToken), std::string::npos);
}

TEST(ReplaceAll, ReplacesAlsoWhatAReplacementForms) {
    struct Case {
        const char* source;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"no match", "xyz", "1", "no match"},
        {"CaseCASE", "case", "x", "CaseCASE"},
        // "aab" -> "ab" forms a new "ab" with the "a" before it, and so on.
        {"aaab", "ab", "b", "b"},
        {"xxabb", "ab", "a", "xxa"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.source, c.search, c.replacement), c.expected) << c.source;
}

TEST(ReplaceAll, EmptySearchChangesNothingAndSelfContainingReplacementIsRefused) {
    // An empty search string returns the source unchanged. A replacement that contains the search
    // string throws, because replacing until no match is left could never end.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_THROW(ReplaceAll("abc", "b", "bb"), std::invalid_argument);
}

}  // namespace
}  // namespace quill::viewer
