/*
 * Tests that the ebook and tool settings writers fill a MemIniFile with their sections and keys in
 * a fixed order, storing every password as a verifier rather than as clear text. CheckVerifiers
 * checks each verifier in one section against its expected password and against a near miss. It
 * then masks those values, so the rest of the written text can be compared literally with an
 * expected string. The state written comes from the shared sample fixture, and the toolbar and
 * icon part of the expected text comes from the fixture as well.
 */
#include "builder/core/SettingsWriter.h"

#include "BuilderStateFixtures.h"
#include "package/AnsiText.h"
#include "package/ParamSplit.h"
#include "package/PasswordVerifier.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace quill::builder {
namespace {

using Passwords = std::vector<std::pair<std::string, std::string>>;

// Checks that each value of section's lines is a verifier of the expected password, in order,
// and returns the text with each of those values replaced by "<verifier>".
std::string CheckVerifiers(const std::string& text, const std::string& section, const Passwords& expected) {
    std::string result;
    bool inside = false;
    std::size_t next = 0;
    for (const std::string& line : SplitLines(text)) {
        std::string out = line;
        // Only a line opening with '[' counts as a heading; inside turns on for exactly the named
        // section and off again at the next heading of any other name.
        if (!line.empty() && line.front() == '[') {
            inside = line == "[" + section + "]";
        } else if (inside && !line.empty()) {
            TParamRec pair = SplitParam(line);
            // Surplus lines are still counted and masked but not indexed, so the check after the
            // loop reports them instead of reading past expected.
            if (next < expected.size()) {
                EXPECT_EQ(pair.Name, expected[next].first);
                EXPECT_TRUE(IsPasswordVerifier(pair.Value)) << line;
                EXPECT_TRUE(CheckPassword(pair.Value, expected[next].second)) << "line " << line;
                // Appending one character proves the verifier rejects a near miss and does not
                // accept any input.
                EXPECT_FALSE(CheckPassword(pair.Value, expected[next].second + "x"));
            }
            ++next;
            // Masking makes the literal comparison independent of the verifier text itself.
            out = pair.Name + "=<verifier>";
        }
        // Every line, headings and blank separators included, is given back its "\r\n" end, so the
        // result lines up with the expected texts.
        result += out + "\r\n";
    }
    // Also catches a section with fewer lines than expected, or one that is missing altogether
    // (next stays 0).
    EXPECT_EQ(next, expected.size()) << "lines of [" << section << "]";
    return result;
}

TEST(SettingsWriter, EbookSettingsInTheirOrderWithVerifiedPasswords) {
    MemIniFile ini;
    WriteEbookSettings(test::SampleState(), ini);
    // Equal names (letter case ignored) end as one line at the first place with the later
    // item; an item without "->" gives an empty name and the item less its first character.
    const std::string text =
        CheckVerifiers(ini.ToText(), "users", {{"BOB", "second"}, {"alice", "a=b->c"}, {"", "yz"}});
    // Each section ends with an empty line; the users values have already been masked by
    // CheckVerifiers.
    EXPECT_EQ(text,
              "[params]\r\n"
              "start=index.htm\r\n"
              "about=4C696E65206F6E650D0A3C623E74776F3C2F623E\r\n"
              "title=My Book\r\n"
              "BrandID=0123456789ABCDEF\r\n"
              "Resolution=640x480\r\n"
              "Context=1\r\n"
              "Resizable=0\r\n"
              "\r\n"
              "[users]\r\n"
              "BOB=<verifier>\r\n"
              "alice=<verifier>\r\n"
              "=<verifier>\r\n"
              "\r\n"
              "[bookmarks]\r\n"
              "Home=index.htm\r\n"
              "Site=http://example.com/\r\n"
              "\r\n" +
              test::SampleToolbarAndIconText +
              "[compress]\r\n"
              "level=Fastest compression\r\n"
              "\r\n");
}

TEST(SettingsWriter, EmptyListsWriteNoSectionAndMaximizedWinsOverTheSizeEdits) {
    BuilderState state = test::SampleState();
    state.Users.clear();
    state.Bookmarks.clear();
    // An empty About still writes an "about" key, only with an empty value, while the empty lists
    // drop their whole sections.
    state.About.clear();
    state.Maximized = true;
    // Width "abc" would not make a valid size, yet Maximized alone decides Resolution.
    state.Width = "abc";
    MemIniFile ini;
    WriteEbookSettings(state, ini);
    EXPECT_FALSE(ini.SectionExists("users"));
    EXPECT_FALSE(ini.SectionExists("bookmarks"));
    EXPECT_TRUE(ini.ValueExists("params", "about"));
    // The default "absent" tells an empty value apart from a missing key.
    EXPECT_EQ(ini.ReadString("params", "about", "absent"), "");
    EXPECT_EQ(ini.ReadString("params", "Resolution", ""), "Maximized");
}

TEST(SettingsWriter, ToolSettingsCarryAVerifierOrNoPassword) {
    BuilderState state = test::SampleState();
    MemIniFile ini;
    WriteToolSettings(state, ini);
    const std::string password = ini.ReadString("brander", "password", "");
    EXPECT_TRUE(IsPasswordVerifier(password));
    EXPECT_TRUE(CheckPassword(password, "tool pw"));
    EXPECT_FALSE(CheckPassword(password, "tool"));
    // Overwriting the verifier with a placeholder lets the whole text be compared literally.
    ini.WriteString("brander", "password", "<verifier>");
    EXPECT_EQ(ini.ToText(),
              "[brander]\r\n"
              "light=1\r\n"
              "numbers=303132333435363738394142434445460D0A464544434241393837363534333231300D0A\r\n"
              "tags=41636D650D0A61636D652E6578616D706C650D0A\r\n"
              "password=<verifier>\r\n"
              "\r\n");

    state.ToolPassword.clear();
    state.Numbers.clear();
    MemIniFile empty;
    WriteToolSettings(state, empty);
    // An empty result with the default "absent" means the key is written with an empty value, not
    // left out.
    EXPECT_EQ(empty.ReadString("brander", "password", "absent"), "");
    EXPECT_EQ(empty.ReadString("brander", "numbers", "absent"), "");
}

}  // namespace
}  // namespace quill::builder
