/*
 * Tests the in-memory INI text and the setup readers built on it. MemIniFile both writes the CRLF
 * text a builder saves and parses text back, and ValueCodec turns booleans, byte strings and line
 * lists into INI values. The Read helpers feed INI text through a MemoryStream to TResSetupObject,
 * so most tests build text with MemIniFile writes and check each field the reader fills, or its
 * default when the key is absent.
 */
#include "package/IniText.h"
#include "package/ResSetup.h"
#include "package/ValueCodec.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace std::string_literals;

namespace {

// Wraps the text in a stream and reads a fresh setup from it, so every field not found keeps its
// default.
TResSetup Read(const std::string& text) {
    MemoryStream stream(text);
    TResSetup setup;
    TResSetupObject(stream).ReadSetup(setup);
    return setup;
}

TResBranderSetup ReadBrander(const std::string& text) {
    MemoryStream stream(text);
    TResBranderSetup setup;
    TResSetupObject(stream).ReadBranderSetup(setup);
    return setup;
}

}  // namespace

TEST(MemIniFile, WrittenFormKeepsFirstWriteOrderAndReplacesKeysInPlace) {
    MemIniFile ini;
    ini.WriteString("params", "start", "index.htm");
    ini.WriteString("users", "bob", "one");
    ini.WriteString("params", "title", " spaced value ");
    ini.WriteString("users", "Bob", "two");
    ini.WriteString("icon", "bitmap", "");
    // Sections come in the order of their first write; writing "Bob" replaces "bob" in place with
    // the new spelling, values keep their spaces, and each section ends with a blank line.
    EXPECT_EQ(ini.ToText(),
              "[params]\r\nstart=index.htm\r\ntitle= spaced value \r\n\r\n"
              "[users]\r\nBob=two\r\n\r\n"
              "[icon]\r\nbitmap=\r\n\r\n");
    // An empty file writes no text at all, not even a line break.
    EXPECT_EQ(MemIniFile().ToText(), "");
}

TEST(MemIniFile, ReadRules) {
    const std::string text =
        "orphan=before any section\r\n"
        "  [ PARAMS ]  \n"
        "  TITLE  =  My Book  \r"
        "; comment=ignored\r\n"
        "\r\n"
        "no equals sign\r\n"
        "empty=\r\n"
        "dup=first\n"
        "dup=second\n"
        "[params]\n"
        "start=later\n"
        "[other]\n"
        "x=1\0hidden=after nul\n"s;
    // Parsed with an explicit length so the NUL byte stays in the view; the reader stops at it,
    // hiding the key after it.
    MemIniFile ini = MemIniFile::Parse(std::string_view(text.data(), text.size()));
    // Only the last [params] is consulted.
    EXPECT_EQ(ini.ReadString("params", "start", "def"), "later");
    // Title lives only in the first [params], which the later section of the same name hides, so
    // the default comes back.
    EXPECT_EQ(ini.ReadString("params", "title", "def"), "def");
    EXPECT_EQ(ini.ReadString("other", "x", "def"), "1");
    EXPECT_FALSE(ini.ValueExists("other", "hidden"));
    // A key above every section belongs to none, and its name is not a section.
    EXPECT_FALSE(ini.SectionExists("orphan"));

    // One section alone: keys and values are trimmed, a lone CR ends a line, a line without '=' is
    // no value, the last duplicate wins, and ';' starts a comment.
    MemIniFile first = MemIniFile::Parse("[PARAMS]\n  TITLE  =  My Book  \rno equals\nempty=\ndup=a\ndup=b\n;c=d");
    EXPECT_EQ(first.ReadString("params", "title", ""), "My Book");
    EXPECT_EQ(first.ReadString("params", "empty", "def"), "");
    EXPECT_EQ(first.ReadString("params", "dup", ""), "b");
    EXPECT_FALSE(first.ValueExists("params", "c"));
    EXPECT_FALSE(first.ValueExists("params", "no equals"));
    // Section values keep each non-comment line in order, duplicates and lines lacking '='
    // included, with the spaces around '=' gone and the key's case kept.
    EXPECT_EQ(first.ReadSectionValues("params"),
              (std::vector<std::string>{"TITLE=My Book", "no equals", "empty=", "dup=a", "dup=b"}));
}

TEST(ValueCodec, Booleans) {
    // Any text that reads as an integer, decimal or with a "0x" or "$" prefix, is true unless
    // zero; text that is no integer, or one that overflows, gives the default.
    const std::pair<const char*, bool> withDefaultFalse[] = {
        {"1", true}, {"0", false}, {"2", true}, {"-1", true}, {"0x0", false}, {"$10", true},
        {"0X1f", true}, {"yes", false}, {"", false}, {"1a", false}, {"99999999999", false},
    };
    for (const auto& [text, value] : withDefaultFalse) EXPECT_EQ(DecodeBool(text, false), value) << text;
    // Neither "true" nor "" is a number, so both give the default true back.
    EXPECT_TRUE(DecodeBool("true", true));
    EXPECT_TRUE(DecodeBool("", true));
}

TEST(ValueCodec, HexBytes) {
    // Encoding writes upper-case digits; decoding takes either case.
    EXPECT_EQ(EncodeHex(std::string("\x00\x0f\xa0\xff", 4)), "000FA0FF");
    EXPECT_EQ(DecodeHex("000fA0FF"), std::string("\x00\x0f\xa0\xff", 4));
    EXPECT_EQ(DecodeHex("414"), "A");       // odd last digit ignored
    EXPECT_EQ(DecodeHex("41ZZ42"), "A");    // stops at the first bad pair
    EXPECT_EQ(DecodeHex(""), "");
    // A line list round-trips with its empty middle line kept, and the empty list encodes to
    // nothing.
    EXPECT_EQ(DecodeTextList(EncodeTextList({"one", "", "three"})), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(EncodeTextList({}), "");
    // Decoding a list splits the hex-decoded bytes at CR, LF or CRLF, and a final line break adds
    // no empty line.
    EXPECT_EQ(DecodeTextList(EncodeHex("a\rb\nc\r\n")), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ReadSetup, EmptyTextGivesEveryDefault) {
    TResSetup s = Read("");
    EXPECT_EQ(s.StartPage, "index.htm");
    EXPECT_EQ(s.Title, "unnamed - EBook");
    EXPECT_EQ(s.Resolution, "800x600");
    EXPECT_EQ(s.BrandID, "undefined");
    EXPECT_FALSE(s.Resizable);
    EXPECT_FALSE(s.Context);
    EXPECT_TRUE(s.Users.empty());
    EXPECT_TRUE(s.Bookmarks.empty());
    EXPECT_TRUE(s.About.empty());
    for (const auto& button : s.Toolbar) {
        EXPECT_FALSE(button.Exists);
        EXPECT_EQ(button.Caption, "");
    }
    EXPECT_EQ(s.Icon.Size(), 0u);
    // With no compress level given, the best level, 3, is taken.
    EXPECT_EQ(s.CompressLevel, 3);
}

TEST(ReadSetup, ReadsEveryKeyAsTheBuilderWritesIt) {
    MemIniFile ini;
    ini.WriteString("params", "start", "intro.htm");
    ini.WriteString("users", "ann", "pa=ss");
    // Its key is written at the start of a line, so the reader takes that line for a comment.
    ini.WriteString("users", ";hidden", "x");
    ini.WriteString("bookmarks", "Home", "index.htm");
    // About is stored as hex bytes and read back split into lines, the blank middle one kept.
    ini.WriteBytes("params", "about", "line one\r\n\r\nline three");
    ini.WriteString("params", "title", "A Book");
    ini.WriteString("params", "BrandID", "0123456789ABCDEF");
    ini.WriteString("params", "Resolution", "1024x768");
    ini.WriteBool("params", "Context", true);
    ini.WriteBool("params", "Resizable", true);
    // Captions come from the e-prefixed keys and glyphs from the tb-prefixed ones; Back fills
    // button 0 and Register button 7.
    ini.WriteString("toolbar", "eBack", "Back");
    ini.WriteString("toolbar", "eRegister", "Home");
    ini.WriteBytes("toolbar", "tbBack", "BM-glyph");
    // Present but empty, this key still marks the button as existing, with an empty glyph.
    ini.WriteString("toolbar", "tbRegister", "");
    ini.WriteBytes("icon", "bitmap", std::string("\0\0\1\0", 4));
    // The level is stored as its text; this one reads back as level 1.
    ini.WriteString("compress", "level", "Fastest compression");

    TResSetup s = Read(ini.ToText());
    EXPECT_EQ(s.StartPage, "intro.htm");
    EXPECT_EQ(s.Users, (std::vector<std::string>{"ann=pa=ss"}));  // ";hidden" reads as a comment
    EXPECT_EQ(s.Bookmarks, (std::vector<std::string>{"Home=index.htm"}));
    EXPECT_EQ(s.About, (std::vector<std::string>{"line one", "", "line three"}));
    EXPECT_EQ(s.Title, "A Book");
    EXPECT_EQ(s.BrandID, "0123456789ABCDEF");
    EXPECT_EQ(s.Resolution, "1024x768");
    EXPECT_TRUE(s.Context);
    EXPECT_TRUE(s.Resizable);
    EXPECT_TRUE(s.Toolbar[0].Exists);
    EXPECT_EQ(s.Toolbar[0].Glyph.Bytes(), "BM-glyph");
    EXPECT_EQ(s.Toolbar[0].Caption, "Back");
    EXPECT_FALSE(s.Toolbar[1].Exists);
    EXPECT_TRUE(s.Toolbar[7].Exists);  // present with an empty value
    EXPECT_EQ(s.Toolbar[7].Glyph.Size(), 0u);
    EXPECT_EQ(s.Toolbar[7].Caption, "Home");
    EXPECT_EQ(s.Icon.Bytes(), std::string("\0\0\1\0", 4));
    // The icon stream is left rewound to its start.
    EXPECT_EQ(s.Icon.Position(), 0u);
    EXPECT_EQ(s.CompressLevel, 1);
}

TEST(ReadSetup, LevelTextInOtherLetterCaseIsBest) {
    // Only the exact spelling "No compression" gives 0; section and key names match in any case
    // and the value is trimmed, but text in other letter case falls back to 3.
    EXPECT_EQ(Read("[compress]\r\nlevel=no compression\r\n").CompressLevel, 3);
    EXPECT_EQ(Read("[COMPRESS]\r\nLEVEL = No compression \r\n").CompressLevel, 0);
}

TEST(ReadBranderSetup, DefaultsAndValues) {
    // An empty brander setup has no numbers or tags, no password, and Light on.
    TResBranderSetup empty = ReadBrander("");
    EXPECT_TRUE(empty.Numbers.empty());
    EXPECT_TRUE(empty.Tags.empty());
    EXPECT_TRUE(empty.Light);
    EXPECT_EQ(empty.Password, "");

    MemIniFile ini;
    ini.WriteBool("brander", "light", false);
    // Numbers and tags are stored as encoded text lists and read back in order.
    ini.WriteTextList("brander", "numbers", {"00000001", "ABCDEF"});
    ini.WriteTextList("brander", "tags", {"NAME", "SITE"});
    ini.WriteString("brander", "password", "secret");
    TResBranderSetup s = ReadBrander(ini.ToText());
    EXPECT_EQ(s.Numbers, (std::vector<std::string>{"00000001", "ABCDEF"}));
    EXPECT_EQ(s.Tags, (std::vector<std::string>{"NAME", "SITE"}));
    EXPECT_FALSE(s.Light);
    EXPECT_EQ(s.Password, "secret");
}
