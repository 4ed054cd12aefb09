/*
 * Tests TMask, which matches one file name against a wildcard mask and raises MaskError for
 * malformed brackets, and ParseMasks, which splits a comma list into masks that MatchesAnyMask
 * tries one by one.
 */
#include "builder/core/FileMasks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill::builder {
namespace {

struct MaskCase {
    const char* Mask;
    const char* Name;
    bool Matches;
};

// The table fixes the rules: "*.*" needs a dot somewhere, so README fails while "*" matches it and
// even the empty name. Case is ignored, even inside a range, so [A-C] takes b and [!a-c] refuses
// A. "?" takes exactly one character, and the two bytes of one UTF-8 character count as one.
// Several stars in a row act as one.
TEST(FileMasks, MatchTable) {
    const std::vector<MaskCase> cases = {
        {"*.*", "index.htm", true},       {"*.*", "README", false},     {"*", "README", true},
        {"*", "", true},                  {"*.*", ".hidden", true},     {"*.HTM", "index.htm", true},
        {"*.htm", "page.html", false},    {"?.gif", "a.gif", true},     {"?.gif", "ab.gif", false},
        {"?.gif", ".gif", false},         {"[a-c]*", "b.txt", true},    {"[a-c]*", "d.txt", false},
        {"[!a-c]*", "d.txt", true},       {"[!a-c]*", "A.txt", false},  {"[A-C]x", "bx", true},
        {"[xyz].htm", "y.htm", true},     {"a*b*c", "aXbYc", true},     {"a*b*c", "aXbY", false},
        {"*a", "banana", true},           {"**x", "x", true},           {"?", "\xC3\xA9", true},
        {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9.htm", true}, {"a b.txt", "a b.txt", true},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(TMask(c.Mask).Matches(c.Name), c.Matches) << c.Mask << " / " << c.Name;
}

// An unclosed bracket, an empty set, or a range with no upper end each raise in the constructor.
TEST(FileMasks, MalformedMasksRaise) {
    for (const char* mask : {"[abc", "[]", "[!]", "[a-]", "x[a-"})
        EXPECT_THROW(TMask{mask}, MaskError) << mask;
}

TEST(FileMasks, ParseSplitsAtCommasAndTrimsBlanks) {
    const std::vector<TMask> two = ParseMasks("*.htm, *.gif");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(MatchesAnyMask(two, "logo.gif"));
    EXPECT_TRUE(MatchesAnyMask(two, "index.htm"));
    EXPECT_FALSE(MatchesAnyMask(two, "style.css"));

    EXPECT_EQ(ParseMasks("  *.htm  ,").size(), 1u);
    EXPECT_TRUE(MatchesAnyMask(ParseMasks("  *.htm  ,"), "a.htm"));  // trailing blanks cut
    EXPECT_TRUE(MatchesAnyMask(ParseMasks("my page.*"), "my page.htm"));  // inner blanks kept
    EXPECT_EQ(ParseMasks(",, *.x ,").size(), 1u);  // empty items give no mask
    EXPECT_TRUE(ParseMasks("").empty());
    EXPECT_FALSE(MatchesAnyMask(ParseMasks(""), "anything"));
    // One malformed item makes the whole list raise rather than being skipped.
    EXPECT_THROW(ParseMasks("*.htm, [x"), MaskError);
}

}  // namespace
}  // namespace quill::builder
