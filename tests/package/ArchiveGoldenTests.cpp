// The archive format pinned by bytes written out by hand, independent of the format's structs
// and constants: a change to the signature, a field's place or width shows here.
#include "package/ResInvoker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace std::string_literals;

TEST(ArchiveGolden, TheReaderReadsAnArchiveWrittenByteForByte) {
    // clang-format off
    const std::string archive =
        // Signature: length byte 15, "246-147-347-972"; Count 1.
        "\x0f" "246-147-347-972" "\x01\x00\x00\x00"s
        // Entry 0: Name, length 12, then 243 bytes that mean nothing; Offset 284; Size 13.
        + "\x0c" "sub\\page.htm" + std::string(243, '\xee') + "\x1c\x01\x00\x00" "\x0d\x00\x00\x00"s
        // Its data at 20 + 264: "hello" deflated (zlib header 78 DA, Adler-32 062C0215).
        + "\x78\xda\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15"s;
    // clang-format on
    ASSERT_EQ(archive.size(), 297u);

    TRes_invoker invoker = TRes_invoker::OpenChecked(archive.data(), archive.size());
    ASSERT_EQ(invoker.EntryCount(), 1);
    const TResEntry entry = invoker.GetEntry(0);
    EXPECT_EQ(EntryName(entry), "sub\\page.htm");
    EXPECT_EQ(entry.Offset, 284);
    EXPECT_EQ(entry.Size, 13);
    EXPECT_EQ(test::ExtractBytes(invoker, 0), "hello");
}

}  // namespace
}  // namespace quill
