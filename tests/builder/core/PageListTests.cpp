/*
 * Tests the page-list helpers that keep several parallel string columns in step, reorder pages by
 * buttons or by drag, build relative names, do size arithmetic and collect a directory scan. The
 * Lists fixture builds three columns whose entries share one page number. Its Order method checks
 * that the columns still agree and returns the page numbers as a string. Each table case can
 * therefore state its expected order as a short text such as "13245".
 */
#include "builder/core/PageList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quill::builder {
namespace {

using Strings = std::vector<std::string>;

// FilePaths, page list and page combo for the pages 1 to n.
struct Lists {
    // Each of the three lists gets one entry per page, all built from the same number, so a move
    // that changes only some columns shows up as a mismatch in Order.
    explicit Lists(int n) {
        for (int i = 1; i <= n; ++i) {
            paths.push_back("/site/" + std::to_string(i) + ".htm");
            pages.push_back(std::to_string(i) + ".htm");
            combo.push_back(std::to_string(i) + ".htm");
        }
    }
    // The page order, after checking that the three lists still agree.
    std::string Order() const {
        std::string order;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(paths[i], "/site/" + pages[i]);
            EXPECT_EQ(combo[i], pages[i]);
            // Takes the part before the first dot, so "3.htm" adds "3"; with nine or fewer pages
            // each page is one character of the order string.
            order += pages[i].substr(0, pages[i].find('.'));
        }
        return order;
    }
    Strings paths, pages, combo;
    // Declared after the vectors whose addresses it holds, so every page-list call on columns
    // edits all three lists together.
    VectorColumns columns{{&paths, &pages, &combo}};
};

TEST(PageList, RemoveTakesTheSameIndexFromEveryList) {
    Lists lists(3);
    // Indexes -1 and 3 lie outside the three pages, so both are refused and no list changes.
    EXPECT_FALSE(RemovePage(lists.columns, -1));
    EXPECT_FALSE(RemovePage(lists.columns, 3));
    EXPECT_EQ(lists.Order(), "123");
    // A valid index removes that row from every column, dropping page 2 and leaving pages 1 and 3.
    EXPECT_EQ(RemovePage(lists.columns, 1), 1);
    EXPECT_EQ(lists.Order(), "13");
}

TEST(PageList, UpAndDownTable) {
    struct Case {
        bool Up;
        int Selected;
        std::optional<int> NewSelection;
        const char* Order;
    };
    // Each case gives the direction, the selected index, the selection after the move (none when
    // nothing moves) and the resulting order. Moving index 2 up swaps pages 3 and 2 and selects
    // index 1. The first page cannot go up and the last cannot go down, and -1 or 5 leaves the
    // order alone.
    const std::vector<Case> cases = {
        {true, 2, 1, "13245"},  {true, 0, std::nullopt, "12345"}, {true, -1, std::nullopt, "12345"},
        {true, 4, 3, "12354"},  {false, 2, 3, "12435"},           {false, 4, std::nullopt, "12345"},
        {false, -1, std::nullopt, "12345"}, {false, 0, 1, "21345"}, {false, 5, std::nullopt, "12345"},
    };
    for (const Case& c : cases) {
        Lists lists(5);
        const std::optional<int> moved =
            c.Up ? MovePageUp(lists.columns, c.Selected) : MovePageDown(lists.columns, c.Selected);
        EXPECT_EQ(moved, c.NewSelection) << (c.Up ? "up " : "down ") << c.Selected;
        EXPECT_EQ(lists.Order(), c.Order) << (c.Up ? "up " : "down ") << c.Selected;
    }
    // With no pages, even index 0 is out of range in both directions.
    Lists empty(0);
    EXPECT_FALSE(MovePageDown(empty.columns, 0));
    EXPECT_FALSE(MovePageUp(empty.columns, 0));
}

TEST(PageList, DragTable) {
    struct Case {
        int Drag;
        int Target;
        const char* Order;
    };
    // The dragged page is taken out and inserted at the target index, so 2 onto 0 gives "31245"
    // and 0 onto 2 gives "23145". A target equal to the drag, a target of -1 or a target past the
    // end changes nothing.
    const std::vector<Case> cases = {
        {2, 0, "31245"},   // the third onto the first
        {0, 2, "23145"},   // the first onto the third
        {4, 0, "51234"},   // the last onto the first
        {0, 4, "23451"},   // the first onto the last
        {2, 2, "12345"},   // onto itself
        {2, -1, "12345"},  // no item under the pointer
        {-1, 3, "12345"},  // the drag began on no item
        {1, 5, "12345"},   // past the end
    };
    for (const Case& c : cases) {
        Lists lists(5);
        DragMovePage(lists.columns, c.Drag, c.Target);
        EXPECT_EQ(lists.Order(), c.Order) << c.Drag << " onto " << c.Target;
    }
}

TEST(PageList, RelativeNamesUseBackslashes) {
    // The root and the separator after it are cut off, and the remaining slashes turn into
    // backslashes. A root with or without a trailing slash, or the filesystem root, gives the same
    // kind of result.
    EXPECT_EQ(RelativePageName("/site", "/site/img/logo.gif"), "img\\logo.gif");
    EXPECT_EQ(RelativePageName("/site", "/site/index.htm"), "index.htm");
    EXPECT_EQ(RelativePageName("/", "/index.htm"), "index.htm");
    EXPECT_EQ(RelativePageName("/site/", "/site/a/b.htm"), "a\\b.htm");
}

TEST(PageList, SizesAndTheTotalText) {
    // The subtraction is clamped at zero instead of wrapping, so 10 minus 30 gives 0.
    EXPECT_EQ(SubtractSize(100, 30), 70u);
    EXPECT_EQ(SubtractSize(10, 30), 0u);  // the file grew since the scan
    EXPECT_EQ(TotalSizeText(0), "Total size: 0 bytes");
    // The largest 32-bit value is printed in full digits.
    EXPECT_EQ(TotalSizeText(4294967295u), "Total size: 4294967295 bytes");

    test::TempDir dir;
    test::WriteFile(dir.Path() / "a.htm", "12345");
    // A regular five-byte file yields 5, while a missing path and a directory both yield no value.
    EXPECT_EQ(FileSizeLow32(dir / "a.htm"), 5u);
    EXPECT_FALSE(FileSizeLow32(dir / "gone.htm"));
    EXPECT_FALSE(FileSizeLow32(dir.Path().string()));
}

TEST(PageList, CollectKeepsWalkOrderWithFullAndRelativeNames) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "img");
    test::WriteFile(dir.Path() / "b.htm", "bb");
    test::WriteFile(dir.Path() / "img" / "logo.gif", "gif");
    test::WriteFile(dir.Path() / "A.htm", "a");
    test::WriteFile(dir.Path() / "notes", "no dot");
    const std::string root = dir.Path().string();
    // The scanner is set up for the root, then run, and only then are its results collected. The
    // file "notes" has no dot and does not appear in the result.
    TFilesScanner scanner;
    PreparePageScan(scanner, root);
    scanner.Scan();
    const PageScanResult result = CollectPageScan(root, scanner);
    EXPECT_EQ(result.Root, root);
    // Names keep the walk order: "A.htm" comes before "b.htm", and the subfolder file comes last.
    // The size 6 is the byte sum of "a", "bb" and "gif".
    EXPECT_EQ(result.Names, (Strings{"A.htm", "b.htm", "img\\logo.gif"}));
    EXPECT_EQ(result.FilePaths, (Strings{root + "/A.htm", root + "/b.htm", root + "/img/logo.gif"}));
    EXPECT_EQ(result.Size, 6u);
}

}  // namespace
}  // namespace quill::builder
