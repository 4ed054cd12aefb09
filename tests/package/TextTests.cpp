/*
 * Tests the byte-level text helpers: ASCII-only case folding, integer parsing, line splitting and
 * joining, trimming, the UTF-8 check with its Windows-1252 fallback, and the splitting of
 * "name=value" and "name->value" lines into a TParamRec. Each table pairs an input with the exact
 * result expected.
 */
#include "package/AnsiText.h"
#include "package/ParamSplit.h"

#include <gtest/gtest.h>

using namespace quill;

TEST(AnsiText, UpperCasingFoldsAsciiLettersOnly) {
    EXPECT_EQ(UpperCaseAscii("index.htm"), "INDEX.HTM");
    EXPECT_EQ(UpperCaseAscii("\xC3\xA9t\xC3\xA9"), "\xC3\xA9T\xC3\xA9");  // bytes >= 0x80 unchanged
    EXPECT_TRUE(SameTextAscii("Config.INI", "config.ini"));
    EXPECT_FALSE(SameTextAscii("\xC3\xA9", "\xC3\x89"));
}

TEST(AnsiText, StrToInt) {
    // Leading blanks and a sign are taken, trailing blanks are not; "$" and "0x" read hex, and hex
    // may fill all 32 bits, so "$FFFFFFFF" gives -1, while decimal past INT32_MAX gives nothing.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"0", 0},          {"1999", 1999},    {"-1", -1},          {"+7", 7},
        {" 12", 12},       {"$1F", 31},       {"0x10", 16},        {"0XfF", 255},
        {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, {"", std::nullopt}, {"12ab", std::nullopt},
        {"12 ", std::nullopt}, {"$", std::nullopt}, {"-", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(TryStrToInt(text), value) << '"' << text << '"';
}

TEST(AnsiText, SplitLines) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
    // A final line break adds no empty line, but a blank line before it is kept.
    EXPECT_EQ(SplitLines("a\r\n"), (Lines{"a"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (Lines{"a", ""}));
    EXPECT_EQ(SplitLines(""), Lines{});
    // The view holds a NUL; splitting stops there, so "c" is lost.
    EXPECT_EQ(SplitLines(std::string_view("a\nb\0c\n", 6)), (Lines{"a", "b"}));
    EXPECT_EQ(JoinLinesCrLf({"a", ""}), "a\r\n\r\n");
}

TEST(AnsiText, TrimControlRemovesBytesUpToTheBlank) {
    // Control bytes and blanks go from both ends; inner ones stay.
    EXPECT_EQ(TrimControl("\t \x01 key \r"), "key");
    EXPECT_EQ(TrimControl("   "), "");
}

TEST(AnsiText, TrimBlanksRemovesOnlyBlanksAndTabs) {
    EXPECT_EQ(TrimBlanks("\t Basic x \t"), "Basic x");
    EXPECT_EQ(TrimBlanks(" \r\x01 "), "\r\x01");
    EXPECT_EQ(TrimBlanks(" \t"), "");
}

TEST(AnsiText, TextThatIsNotUtf8IsReadAsWindows1252) {
    // The invalid cases include a lone Windows-1252 byte, a cut-short sequence and other byte runs
    // that UTF-8 does not allow.
    const std::pair<std::string, bool> utf8[] = {
        {"plain", true},           {"caf\xC3\xA9", true},      {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x93\x96", true}, {"caf\xE9", false},         {"\xC3", false},
        {"\xC0\xAF", false},        {"\xE0\x80\xAF", false},     {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}, {"\xB0", false},
    };
    for (const auto& [text, valid] : utf8) EXPECT_EQ(IsValidUtf8(text), valid) << text;

    // Valid UTF-8 passes through unchanged.
    EXPECT_EQ(TextAsUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    // e-acute, the euro sign, curly quotes, an en dash; 0x81 has no character and keeps U+0081.
    EXPECT_EQ(TextAsUtf8("caf\xE9 \x80 \x93q\x94 \x96 \x81"),
              "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93 \xC2\x81");
}

TEST(ParamSplit, Table) {
    // SplitParam cuts at the first '=' and SplitArrowParam at the first "->"; with no separator
    // SplitParam gives an empty name and the whole line as value, and in "a=b->c" each function
    // cuts only at its own separator.
    const std::tuple<const char*, TParamRec, TParamRec> cases[] = {
        // line, SplitParam, SplitArrowParam
        {"name=value", {"name", "value"}, {"", "ame=value"}},
        {"a=b=c", {"a", "b=c"}, {"", "=b=c"}},
        {"=value", {"", "value"}, {"", "value"}},
        {"name=", {"name", ""}, {"", "ame="}},
        {"no separator", {"", "no separator"}, {"", "o separator"}},
        {"", {"", ""}, {"", ""}},
        {"user->pass", {"", "user->pass"}, {"user", "pass"}},
        {"a->b->c", {"", "a->b->c"}, {"a", "b->c"}},
        {"->value", {"", "->value"}, {"", "value"}},
        {"name->", {"", "name->"}, {"name", ""}},
        {"a=b->c", {"a", "b->c"}, {"a=b", "c"}},
    };
    for (const auto& [line, param, arrow] : cases) {
        EXPECT_EQ(SplitParam(line), param) << line;
        EXPECT_EQ(SplitArrowParam(line), arrow) << line;
    }
}
