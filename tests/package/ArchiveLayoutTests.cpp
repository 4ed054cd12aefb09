/*
 * Checks CheckEntryFits, which accepts an entry only while offset plus size stays at or below
 * 0x7FFFFFFF and otherwise throws ArchiveTooLargeError.
 */
#include "package/ArchiveLayout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quill {
namespace {

TEST(ArchiveSizeLimit, EntriesMustEndWithinTheSigned32BitRange) {
    struct Case {
        std::uint64_t offset;
        std::uint64_t size;
        bool fits;
    };
    // 0x7FFFFFFF - 10 plus 11 ends one byte past the limit, and 10 plus UINT64_MAX wraps to 9, so
    // only an add that is checked for overflow refuses it.
    const Case cases[] = {
        {0x7FFFFFFF - 10, 10, true},
        {0x7FFFFFFF, 0, true},
        {0x7FFFFFFF - 10, 11, false},
        {0x80000000, 0, false},
        {10, UINT64_MAX, false},
        {UINT64_MAX, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.size);
        if (c.fits) {
            EXPECT_NO_THROW(CheckEntryFits("page.htm", c.offset, c.size));
        } else {
            EXPECT_THROW(CheckEntryFits("page.htm", c.offset, c.size), ArchiveTooLargeError);
        }
    }
}

}  // namespace
}  // namespace quill
