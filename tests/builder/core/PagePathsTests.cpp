#include "builder/core/PagePaths.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(PagePaths, SafePageNames) {
    struct Case {
        std::string name;
        bool safe;
    };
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
    EXPECT_EQ(PageFilePath("/srv/book", "images\\logo.gif"), "/srv/book/images/logo.gif");
    EXPECT_EQ(PageFilePath("/srv/odd\\name", "a\\b.htm"), "/srv/odd\\name/a/b.htm");
}

}  // namespace
}  // namespace quill
