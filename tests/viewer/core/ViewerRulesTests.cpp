/*
 * Tests the viewer's plain rules without any widgets. They cover building local page addresses
 * from a port and a page name, and deciding which navigations count as local. They also cover
 * turning backslashes into slashes for the browser and committing transactions on
 * document-complete and timer events. The remaining rules are comparing a title with its address,
 * splitting a resolution setting, and the error text StrToInt raises.
 */
#include "viewer/core/ViewerRules.h"

#include <gtest/gtest.h>

namespace quill::viewer {
namespace {

TEST(ViewerRules, LocalUrlsAndWhichNavigationsNeedATransaction) {
    // LocalUrl joins port and page name unchanged, so backslashes survive here; only BrowserUrl
    // turns them into slashes, as the last check shows.
    EXPECT_EQ(LocalUrl("5055", "sub\\page.htm"), "http://127.0.0.1:5055/sub\\page.htm");
    EXPECT_EQ(LocalUrl("5056", NavigationPageName), "http://127.0.0.1:5056/navigation_bar/navigate.h");
    EXPECT_TRUE(IsLocalNavigation("http://127.0.0.1:5055/index.htm", "5055"));
    EXPECT_TRUE(IsLocalNavigation("http://example.com/?back=127.0.0.1:5055", "5055"));  // a plain substring
    EXPECT_FALSE(IsLocalNavigation("http://127.0.0.1:5056/index.htm", "5055"));
    EXPECT_FALSE(IsLocalNavigation("http://localhost:5055/index.htm", "5055"));
    EXPECT_FALSE(IsLocalNavigation("about:blank", "5055"));
    EXPECT_EQ(BrowserUrl(LocalUrl("5055", "sub\\deeper\\page.htm")), "http://127.0.0.1:5055/sub/deeper/page.htm");
}

TEST(ViewerRules, DocumentCompleteAndTimerTickCommitOneTransactionEach) {
    TTransaction_history history;
    EXPECT_EQ(CommitOnDocumentComplete(history), "Commited");  // nothing pending: no change
    history.AddTransaction("a");
    history.AddTransaction("print::webpage");
    history.AddTransaction("b");
    // With three records pending, a document-complete commits only the first (index 0) and reports
    // "Pending" because more remain.
    EXPECT_EQ(CommitOnDocumentComplete(history), "Pending");
    EXPECT_EQ(history.CommitIndex(), 0);

    // A busy browser blocks the timer commit: the result is nullopt and the index does not move.
    EXPECT_EQ(CommitOnTimerTick(history, /*browserBusy=*/true), std::nullopt);
    EXPECT_EQ(history.CommitIndex(), 0);
    EXPECT_EQ(CommitOnTimerTick(history, false), "T-Commited");
    EXPECT_EQ(history.CommitIndex(), 1);
    // This commits the last record (index 2); with nothing left pending the result is "Commited".
    EXPECT_EQ(CommitOnDocumentComplete(history), "Commited");
    // With nothing pending, a timer tick reports nullopt rather than a commit.
    EXPECT_EQ(CommitOnTimerTick(history, false), std::nullopt);
    EXPECT_EQ(history.CommitIndex(), 2);
}

TEST(ViewerRules, TheTitleOfAnUntitledPageIsItsAddress) {
    const char* url = "http://127.0.0.1:5055/index.htm";
    EXPECT_TRUE(TitleDiffersFromUrl("Contents", url));
    EXPECT_FALSE(TitleDiffersFromUrl("", url));
    EXPECT_FALSE(TitleDiffersFromUrl(url, url));
    EXPECT_FALSE(TitleDiffersFromUrl("127.0.0.1:5055/index.htm", url));
    EXPECT_TRUE(TitleDiffersFromUrl("127.0.0.1:5055/other.htm", url));
}

TEST(ViewerRules, ResolutionSplitsAtTheFirstLowerCaseX) {
    const struct {
        const char* resolution;
        const char* width;
        const char* height;
    } cases[] = {
        {"1024x768", "1024", "768"}, {"x768", "", "768"},      {"800x", "800", ""},
        {"1024X768", "", ""},        {"Maximized", "Ma", "imized"}, {"maximized", "ma", "imized"},
        {"10x20x30", "10", "20x30"}, {"", "", ""},
    };
    // Only a lower-case x splits, at its first occurrence. "1024X768" gives two empty parts, and
    // "Maximized" splits into "Ma" and "imized". Any later x stays in the height.
    for (const auto& c : cases) {
        const ResolutionParts parts = SplitResolution(c.resolution);
        EXPECT_EQ(parts.Width, c.width) << c.resolution;
        EXPECT_EQ(parts.Height, c.height) << c.resolution;
    }
}

TEST(ViewerRules, StrToIntRaisesAConversionErrorNamingTheText) {
    EXPECT_EQ(StrToInt("1024"), 1024);
    EXPECT_EQ(StrToInt(" -5"), -5);
    // "99999999999" lies outside the int range and is reported with the same message as text that
    // is not a number.
    for (const char* bad : {"", "12a", "ma", "99999999999"}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

}  // namespace
}  // namespace quill::viewer
