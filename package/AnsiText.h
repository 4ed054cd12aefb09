#pragma once
// 8-bit text helpers. Text is UTF-8 bytes; case folding touches ASCII letters only,
// bytes >= 0x80 compare as they are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The value of a hexadecimal digit in either case, or -1.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string UpperCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

// Removes leading and trailing characters with codes up to and including the blank.
std::string_view TrimControl(std::string_view text);

// Removes leading and trailing blanks and tabs (the white space between HTTP header parts).
std::string_view TrimBlanks(std::string_view text);

// The first maxBytes bytes, or fewer when the cut would split a UTF-8 sequence: then it steps
// back at most three bytes, and only onto the lead byte of a sequence that the cut would split.
// Bytes that are not UTF-8 are cut at maxBytes; a non-empty text never becomes empty.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Text as UTF-8: valid UTF-8 stays as it is; anything else is read as Windows-1252, the code page
// of older files, so that no byte is lost.
std::string TextAsUtf8(std::string_view text);

// Integer conversion as the settings and the builder's edits use it: optional leading blanks,
// an optional sign, then decimal digits, or hexadecimal digits after "$", "0x" or "0X";
// nothing may follow. The value must fit 32 bits (hexadecimal up to FFFFFFFF, read as signed).
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// Splits text into lines at CR LF, lone CR and lone LF. A NUL ends the text; a last line
// without a line end counts, a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// Every line followed by CR LF.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace quill
