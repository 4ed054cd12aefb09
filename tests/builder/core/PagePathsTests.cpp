/*
 * Tests the checks that keep page names inside the book's root. IsSafePageName judges a name by
 * its text alone, PageFilePath turns a stored name into a filesystem path, and PageFolder reads a
 * page only after resolving links and confirming it lies inside the root. The folder test builds
 * real links and a named pipe in a temporary directory. It runs every case against the root given
 * directly and through a link, expecting either the file's content or a PageFileError with a fault
 * kind and the quoted page name.
 */
#include "builder/core/PagePaths.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace quill::builder {
namespace {

TEST(PagePaths, SafePageNames) {
    struct Case {
        std::string name;
        bool safe;
    };
    // Both slash kinds count as separators. Dots are refused only as a whole ".." component, so
    // "a..b" and "d.." pass. A ".." component fails even where the result would stay inside, as in
    // "sub/../index.htm". Empty names, absolute names and names holding a NUL byte are refused.
    const Case cases[] = {
        {"index.htm", true},
        {"images\\logo.gif", true},
        {"images/logo.gif", true},
        {"a..b\\..c\\d..", true},
        {".\\index.htm", true},
        {"", false},
        {"\\etc\\passwd", false},
        {"/etc/passwd", false},
        {"..", false},
        {"..\\outside.htm", false},
        {"sub\\..\\..\\outside.htm", false},
        {"sub/../index.htm", false},
        {"sub\\..", false},
        {std::string("index.htm\0.gif", 14), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafePageName(c.name), c.safe) << c.name;
}

TEST(PagePaths, OnlyThePageNameGetsSlashes) {
    // Only the page name's backslashes become slashes; in the second call the root keeps its
    // backslash as part of a folder name.
    EXPECT_EQ(PageFilePath("/srv/book", "images\\logo.gif"), "/srv/book/images/logo.gif");
    EXPECT_EQ(PageFilePath("/srv/odd\\name", "a\\b.htm"), "/srv/odd\\name/a/b.htm");
}

// A page folder with links out of it (a file, a folder, an absolute link), links inside it, and
// entries that are no page.
TEST(PageFolder, ReadsOnlyFilesThatLieInsideTheRoot) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const fs::path site = dir.Path() / "site";
    test::WriteFile(site / "index.htm", "index");
    test::WriteFile(site / "sub/inner.htm", "inner");
    test::WriteFile(dir.Path() / "outside/secret.htm", "secret");
    // Relative, directory and absolute links to outside/secret.htm, links that stay inside site,
    // and a link to a missing file cover each way a name can escape the root or fail to resolve.
    fs::create_symlink("../outside/secret.htm", site / "file-link.htm");
    fs::create_directory_symlink("../outside", site / "dir-link");
    fs::create_symlink(dir.Path() / "outside/secret.htm", site / "abs-link.htm");
    fs::create_symlink("sub/inner.htm", site / "inside-link.htm");
    fs::create_directory_symlink("sub", site / "inside-dir");
    fs::create_symlink("gone.htm", site / "dangling.htm");
    // A FIFO carries a page's name but is not a regular file, and must be refused as NotAFile.
    ASSERT_EQ(::mkfifo((site / "pipe.htm").c_str(), 0600), 0);

    struct Case {
        std::string page;
        std::optional<std::string> content;  // nothing: refused with this fault
        // Missing is the default so that cases expecting content need not name a fault.
        PageFault fault = PageFault::Missing;
    };
    const Case cases[] = {
        {"index.htm", "index"},
        {"sub\\inner.htm", "inner"},
        {"inside-link.htm", "inner"},
        {"inside-dir\\inner.htm", "inner"},
        {"file-link.htm", std::nullopt, PageFault::Outside},
        {"dir-link\\secret.htm", std::nullopt, PageFault::Outside},
        {"abs-link.htm", std::nullopt, PageFault::Outside},
        {"gone.htm", std::nullopt, PageFault::Missing},
        {"dangling.htm", std::nullopt, PageFault::Missing},
        {"sub", std::nullopt, PageFault::NotAFile},
        {"pipe.htm", std::nullopt, PageFault::NotAFile},
    };
    // The root named through a link of its own still holds its pages.
    fs::create_directory_symlink(site, dir.Path() / "site-link");
    // The second root is itself a link to the first, so the root must also be resolved before
    // pages are compared against it.
    for (const std::string& root : {site.string(), (dir.Path() / "site-link").string()}) {
        const PageFolder folder(root);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.page);
            try {
                // A successful read is compared with the expected content; for a case that should
                // have been refused, "(read)" makes this check fail.
                EXPECT_EQ(folder.Read(c.page), c.content.value_or("(read)"));
            } catch (const PageFileError& error) {
                EXPECT_FALSE(c.content) << error.what();
                EXPECT_EQ(error.Fault(), c.fault) << error.what();
                // The message must contain the page name in double quotes.
                EXPECT_NE(std::string(error.what()).find("\"" + c.page + "\""), std::string::npos) << error.what();
            }
        }
    }
}

}  // namespace
}  // namespace quill::builder
