/*
 * Converts settings values between text and bytes. Binary data becomes hexadecimal pairs, booleans
 * are read as integers, and text lists are lines joined with CR LF and then hex-encoded.
 */
#include "package/ValueCodec.h"

#include "package/AnsiText.h"

namespace quill {

std::string EncodeHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.resize(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        // The high nibble comes first: byte 0x3C gives "3C".
        text[2 * i] = digits[b >> 4];
        text[2 * i + 1] = digits[b & 15];
    }
    return text;
}

std::string DecodeHex(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    // The condition i + 1 < size stops before a lone last digit, so "ABC" decodes to one byte.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        int high = HexDigitValue(text[i]), low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) break;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

bool DecodeBool(std::string_view text, bool fallback) {
    auto value = TryStrToInt(text);
    return value ? *value != 0 : fallback;
}

std::string EncodeTextList(const std::vector<std::string>& items) {
    return EncodeHex(JoinLinesCrLf(items));
}

std::vector<std::string> DecodeTextList(std::string_view hex) { return SplitLines(DecodeHex(hex)); }

}  // namespace quill
