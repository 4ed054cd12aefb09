/*
 * Checks IsIconFileHead on a table of byte strings. Only a head with reserved 0, type 1, a nonzero
 * count, and bytes for that many 16-byte directory entries is accepted; heads of other kinds and
 * short inputs are refused.
 */
#include "builder/core/IconFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill::builder {
namespace {

using namespace std::string_literals;

// A head (reserved, type, count) followed by entries directory entries of 16 bytes.
std::string IconHead(char reserved, char type, char count, int entries) {
    // Each head field is two bytes with the value in the first byte; the directory bytes are
    // filler, since only their length is checked.
    std::string bytes = {reserved, 0, type, 0, count, 0};
    bytes += std::string(static_cast<std::size_t>(entries) * 16, '\x01');
    return bytes;
}

TEST(IconFile, HeadTable) {
    struct Case {
        const char* What;
        std::string Bytes;
        bool Valid;
    };
    const std::vector<Case> cases = {
        {"one icon", IconHead(0, 1, 1, 1), true},
        {"two icons", IconHead(0, 1, 2, 2), true},
        {"cursor", IconHead(0, 2, 1, 1), false},
        {"type 0", IconHead(0, 0, 1, 1), false},
        {"reserved set", IconHead(1, 1, 1, 1), false},
        {"no image", IconHead(0, 1, 0, 0), false},
        {"directory cut short", IconHead(0, 1, 2, 1), false},
        {"head only", "\0\0\1\0\1\0"s, false},
        {"five bytes", "\0\0\1\0\1"s, false},
        {"empty", "", false},
        {"bitmap", "BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"s, false},
        {"png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0"s, false},
    };
    // The case name is printed so that a failing row can be found.
    for (const Case& c : cases) EXPECT_EQ(IsIconFileHead(c.Bytes), c.Valid) << c.What;
}

}  // namespace
}  // namespace quill::builder
