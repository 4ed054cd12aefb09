/*
 * Tests the helpers that edit the user, bookmark, number and tag lists. Each helper returns
 * whether it changed the list and leaves the list untouched when it refuses the input. Users and
 * bookmarks are "name->value" items updated by name; numbers and tags are plain texts added unless
 * already listed, with the caller supplying the equality test.
 */
#include "builder/core/NamedLists.h"

#include "package/AnsiText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill::builder {
namespace {

using Strings = std::vector<std::string>;
using namespace std::string_literals;

// The equality test given to AddNumber and AddTag, which ignores ASCII letter case.
const TextEquals AsciiCase = [](std::string_view a, std::string_view b) { return SameTextAscii(a, b); };

struct NamedCase {
    std::string Name;
    std::string Value;
    bool Changed;
    Strings After;
};

// Every case starts from the same list: two items named bob and one hand-made item without "->".
const Strings Users = {"bob->a", "alice->z", "bob->b", "junk"};

// A name matches every item whose name part is equal after trimming blanks and ignoring case, and
// each match takes the name as typed. A prefix such as "bo", or an item without "->" such as junk,
// does not match, so a new item is appended. Names are refused when blank or when they hold "->",
// "=", a line break or NUL, or begin with ";" (even after blanks) or "[". Values may hold "->" and
// "=" but not line breaks or NUL.
TEST(NamedLists, AddOrUpdateUserTable) {
    const std::vector<NamedCase> cases = {
        {"bob", "x", true, {"bob->x", "alice->z", "bob->x", "junk"}},          // every item of that name
        {"Bob", "x", true, {"Bob->x", "alice->z", "Bob->x", "junk"}},          // letter case ignored
        {" BOB ", "x", true, {" BOB ->x", "alice->z", " BOB ->x", "junk"}},    // as the settings key reads
        {"carol", "", true, {"bob->a", "alice->z", "bob->b", "junk", "carol->"}},  // empty password
        {"carol", "p->q=r", true, {"bob->a", "alice->z", "bob->b", "junk", "carol->p->q=r"}},
        {"bo", "x", true, {"bob->a", "alice->z", "bob->b", "junk", "bo->x"}},
        {"ju", "nk", true, {"bob->a", "alice->z", "bob->b", "junk", "ju->nk"}},
        // Refused without change.
        {"", "x", false, Users},
        {"  \t", "x", false, Users},
        {"bob->b", "x", false, Users},
        {"a=b", "x", false, Users},
        {";bob", "x", false, Users},
        {" ;bob", "x", false, Users},
        {"[users]", "x", false, Users},
        {"bo\nb", "x", false, Users},
        {"bob\r", "x", false, Users},
        {"bo\0b"s, "x", false, Users},
        {"bob", "x\r\ny", false, Users},
        {"bob", "x\0"s, false, Users},
    };
    for (const NamedCase& c : cases) {
        Strings items = Users;
        EXPECT_EQ(AddOrUpdateUser(items, c.Name, c.Value), c.Changed) << c.Name << " / " << c.Value;
        EXPECT_EQ(items, c.After) << c.Name << " / " << c.Value;
    }
}

// Unlike a user's password, a bookmark's target may not be empty; a name holding "=" or a target
// holding a line break is refused too.
TEST(NamedLists, AddOrUpdateBookmarkNeedsNameAndTarget) {
    const Strings start = {"Home->index.htm", "Site->http://example.com/"};
    const std::vector<NamedCase> cases = {
        {"home", "start.htm", true, {"home->start.htm", "Site->http://example.com/"}},
        {"Docs", "http://example.com/a?b=c", true,
         {"Home->index.htm", "Site->http://example.com/", "Docs->http://example.com/a?b=c"}},
        {"Docs", "", false, start},
        {"", "docs.htm", false, start},
        {"Docs", "docs.htm\n", false, start},
        {"Do=cs", "docs.htm", false, start},
    };
    for (const NamedCase& c : cases) {
        Strings items = start;
        EXPECT_EQ(AddOrUpdateBookmark(items, c.Name, c.Value), c.Changed) << c.Name << " / " << c.Value;
        EXPECT_EQ(items, c.After) << c.Name << " / " << c.Value;
    }
}

// A text equal to any item, ignoring case, is refused, even when that item is of the other kind,
// as with acme against Acme. A number may be empty but a tag may not; line breaks and NUL are
// refused in both.
TEST(NamedLists, NumbersAndTagsAppendUnlessListed) {
    struct Case {
        bool Tag;
        std::string Text;
        bool Changed;
    };
    const Strings start = {"0000123400001234", "Acme"};
    const std::vector<Case> cases = {
        {false, "ABCDEF0123456789", true}, {false, "acme", false}, {false, "0000123400001234", false},
        {false, "", true},                 {false, "12\r\n34", false}, {false, "12\0"s, false},
        {true, "Reseller", true},          {true, "ACME", false},      {true, "", false},
        {true, "two\nlines", false},
    };
    for (const Case& c : cases) {
        Strings items = start;
        const bool changed = c.Tag ? AddTag(items, c.Text, AsciiCase) : AddNumber(items, c.Text, AsciiCase);
        EXPECT_EQ(changed, c.Changed) << c.Text;
        Strings expected = start;
        if (c.Changed) expected.push_back(c.Text);
        EXPECT_EQ(items, expected) << c.Text;
    }
    // One empty number enters the list, a second does not.
    Strings numbers;
    EXPECT_TRUE(AddNumber(numbers, "", AsciiCase));
    EXPECT_FALSE(AddNumber(numbers, "", AsciiCase));
    EXPECT_EQ(numbers, (Strings{""}));
}

// An index outside the list, or a text with a line break, returns false and changes nothing;
// otherwise the item is replaced.
TEST(NamedLists, UpdateTagReplacesTheSelectedItem) {
    Strings tags = {"Acme", "Reseller"};
    EXPECT_FALSE(UpdateTagAt(tags, -1, "x"));
    EXPECT_FALSE(UpdateTagAt(tags, 2, "x"));
    EXPECT_FALSE(UpdateTagAt(tags, 0, "a\rb"));
    EXPECT_EQ(tags, (Strings{"Acme", "Reseller"}));
    EXPECT_TRUE(UpdateTagAt(tags, 1, "Acme"));  // no test for duplicates
    EXPECT_TRUE(UpdateTagAt(tags, 0, ""));      // nor for an empty text
    EXPECT_EQ(tags, (Strings{"", "Acme"}));
}

}  // namespace
}  // namespace quill::builder
