/*
 * Compares two byte strings and, when they differ, reports the first offset where they part, both
 * sizes, and a hex window of each around that offset.
 */
#include "support/SameBytes.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace quill::test {

namespace {

constexpr std::size_t ContextBytes = 8;

// The bytes around at in hex, the one at at in brackets ("end" where the bytes stop).
std::string Around(std::string_view bytes, std::size_t at) {
    // Up to eight bytes are shown on either side, with "..." where more lie beyond; for at 20 in
    // 100 bytes the window is bytes 12 to 28, with 20 in brackets.
    std::string text = at > ContextBytes ? "... " : "";
    const std::size_t from = at > ContextBytes ? at - ContextBytes : 0;
    const std::size_t to = std::min(bytes.size(), at + ContextBytes + 1);
    for (std::size_t i = from; i < to; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, i == at ? "[%02x] " : "%02x ", static_cast<unsigned char>(bytes[i]));
        text += hex;
    }
    if (at >= bytes.size()) text += "[end]";
    if (to < bytes.size()) text += "...";
    return text;
}

}  // namespace

::testing::AssertionResult SameBytes(const char* expectedExpression, const char* actualExpression,
                                     std::string_view expected, std::string_view actual) {
    // The four-iterator mismatch stops at the shorter string's end; for "abc" against "abcd" it
    // stops at 3, so the expected side shows [end].
    const auto parted = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (parted.first == expected.end() && parted.second == actual.end()) return ::testing::AssertionSuccess();
    const auto at = static_cast<std::size_t>(parted.first - expected.begin());
    return ::testing::AssertionFailure() << expectedExpression << " and " << actualExpression
                                         << " differ first at byte " << at << " (sizes " << expected.size() << " and "
                                         << actual.size() << ")\n  " << expectedExpression << ": "
                                         << Around(expected, at) << "\n  " << actualExpression << ": "
                                         << Around(actual, at);
}

}  // namespace quill::test
