#pragma once
// Value encodings of settings and project files.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// Every byte as two upper-case hexadecimal digits, no separator.
std::string EncodeHex(std::string_view bytes);
// length div 2 bytes from pairs of digits in either case; an odd last digit is ignored;
// decoding stops at the first pair that is not two hexadecimal digits.
std::string DecodeHex(std::string_view text);

// An integer (decimal, or hexadecimal after "$", "0x", "0X"); non-zero is true;
// empty or not a number gives the fallback.
bool DecodeBool(std::string_view text, bool fallback);
inline std::string EncodeBool(bool value) { return value ? "1" : "0"; }

// A text list: every item followed by CR LF, encoded as bytes.
std::string EncodeTextList(const std::vector<std::string>& items);
std::vector<std::string> DecodeTextList(std::string_view hex);

}  // namespace quill
