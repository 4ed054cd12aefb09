/*
 * The 8-bit text helpers behind the settings and archive code: ASCII-only case folding and
 * comparison, two kinds of trimming, UTF-8 cutting, checking and conversion, strict 32-bit integer
 * reading, and line splitting and joining. The functions share no state. The UTF-8 helpers rest on
 * IsContinuation and SequenceLength. TextAsUtf8 first asks IsValidUtf8 whether the text can be
 * copied as it is, and only otherwise re-encodes each byte through the Windows-1252 table.
 */
#include "package/AnsiText.h"

#include <cstring>
#include <limits>

namespace quill {

std::string UpperCaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperAscii(c);
    return result;
}

// Unequal lengths never match, so the loop compares byte pairs only; bytes outside a to z must be
// identical.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::string_view TrimControl(std::string_view text) {
    // Bytes are read as unsigned so that bytes 0x80 and up are kept; a text of blanks and control
    // characters alone leaves begin equal to end and gives an empty view.
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

// Unlike TrimControl, CR, LF and other control characters stay.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

namespace {

// Continuation bytes have the top bits 10, the range 0x80 to 0xBF.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the sequence a lead byte starts; 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char c) {
    // 0xC0 and 0xC1 could start only overlong two-byte forms, and 0xF5 and up only code points
    // past U+10FFFF, so they start no sequence.
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// Writes at most three bytes, enough for every value passed here: single bytes and table entries
// all lie below U+10000.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Windows-1252 bytes 0x80 to 0x9F; the five it leaves undefined keep their C1 code points.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // A cut before a continuation byte may split a sequence; a cut before a lead or ASCII byte
    // never does.
    if (IsContinuation(static_cast<unsigned char>(text[maxBytes]))) {
        // back < maxBytes keeps the walk from reaching byte 0, so the result keeps at least one
        // byte.
        for (std::size_t back = 1; back <= 3 && back < maxBytes; ++back) {
            const auto c = static_cast<unsigned char>(text[maxBytes - back]);
            if (IsContinuation(c)) continue;
            // Steps back only when the lead's sequence reaches past the cut. Example: 61 C3 A9 cut
            // at 2 finds C3 one byte back, whose length 2 exceeds 1, and gives "a". A lead whose
            // sequence ends before the cut, or a run of stray continuation bytes, leaves the cut
            // at maxBytes.
            if (SequenceLength(c) > back) return std::string(text.substr(0, maxBytes - back));
            break;
        }
    }
    return std::string(text.substr(0, maxBytes));
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(lead);
        // Length 0 rejects stray continuation bytes and leads C0, C1 and F5 to FF; the length test
        // also keeps the reads of the following bytes inside the text.
        if (length == 0 || i + length > text.size()) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
        const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (second < low || second > high) return false;
        // The third and fourth bytes only have to be continuation bytes.
        for (std::size_t k = 2; k < length; ++k)
            if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return false;
        i += length;
    }
    return true;
}

std::string TextAsUtf8(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    // Each byte of 0x80 and up grows to two or three bytes; a quarter more is only a first guess.
    out.reserve(text.size() + text.size() / 4);
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        // Bytes below 0x80 and from 0xA0 keep their value as the code point; 0x80 to 0x9F go
        // through the table. Example: 0x80 becomes U+20AC, written E2 82 AC.
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? Windows1252High[c - 0x80] : c);
    }
    return out;
}

namespace {

int DigitValue(char c, int base) {
    int v = HexDigitValue(c);
    // A letter beyond the base, such as 'a' in base 10, counts as no digit; -1 from HexDigitValue
    // also passes through as -1.
    return v < base ? v : -1;
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // An empty text, or a sign or prefix with nothing after it, reads as no number.
    if (i >= text.size()) return std::nullopt;
    std::uint64_t value = 0;
    // Hexadecimal allows all 32 bits, so "$FFFFFFFF" gives -1; a negative decimal allows
    // 2147483648 so that "-2147483648" gives INT32_MIN.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull
                                           : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < text.size(); ++i) {
        int d = DigitValue(text[i], base);
        if (d < 0) return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checking after every digit keeps value far inside 64 bits, below limit times 16 plus 15.
        if (value > limit) return std::nullopt;
    }
    auto bits = static_cast<std::uint32_t>(value);
    // Negating in unsigned arithmetic avoids signed overflow: 0x80000000 negates to itself, which
    // becomes INT32_MIN. A sign applies to hexadecimal too: "-$1" gives -1.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

std::vector<std::string> SplitLines(std::string_view text) {
    // Everything from the first NUL on is dropped before splitting.
    if (const void* nul = std::memchr(text.data(), '\0', text.size()))
        text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    std::vector<std::string> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF is one line end; "a\r\n\nb" gives "a", "", "b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // When the text ends with a line end, start equals the size and no empty line is added.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// An empty list gives empty text; lines without CR, LF or NUL come back unchanged through
// SplitLines.
std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace quill
