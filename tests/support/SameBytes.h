#pragma once
// A byte-for-byte comparison whose failure shows where two byte strings part, not the whole of
// both: EXPECT_PRED_FORMAT2(test::SameBytes, expected, actual).

#include <gtest/gtest.h>
#include <string_view>

namespace quill::test {

::testing::AssertionResult SameBytes(const char* expectedExpression, const char* actualExpression,
                                     std::string_view expected, std::string_view actual);

}  // namespace quill::test
