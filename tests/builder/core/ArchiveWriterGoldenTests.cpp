// An archive the writer puts behind a head, compared byte for byte with bytes written out by
// hand. Stored blocks ("No compression") make every zlib byte predictable. The tool's archive
// (no viewer library, which must be a loadable image) with one page listed.
#include "builder/core/ArchiveWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quill::builder {
namespace {

using namespace std::string_literals;

// The unused bytes of a name field, which the writer leaves zero.
std::string Zeros(std::size_t count) { return std::string(count, '\0'); }

// clang-format off
const std::string Expected =
    "HEAD"s
    // Signature: length byte 15, "246-147-347-972"; Count 2.
    + "\x0f" "246-147-347-972" "\x02\x00\x00\x00"s
    // Directory, 264 bytes per entry: Name (length byte, name, zeros to 256), Offset, Size.
    // The data start at 20 + 2 * 264 = 548.
    + "\x0a" "config.ini" + Zeros(245) + "\x24\x02\x00\x00" "\x23\x00\x00\x00"s       // 548, 35
    + "\x09" "sub\\a.htm" + Zeros(246) + "\x47\x02\x00\x00" "\x13\x00\x00\x00"s       // 583, 19
    // Data: each a zlib stream of one final stored block: header 78 01; block type byte 01, LEN
    // and its complement NLEN; the bytes; their Adler-32, most significant byte first.
    + "\x78\x01" "\x01\x18\x00\xe7\xff" "[params]\r\ntitle=Tour\r\n\r\n" "\x6a\xa3\x07\x8b"s
    + "\x78\x01" "\x01\x08\x00\xf7\xff" "<p>A</p>" "\x0a\x4c\x02\x45"s;
// clang-format on

TEST(ArchiveWriterGolden, AnArchiveIsWrittenByteForByte) {
    ASSERT_EQ(Expected.size(), 4u + 602u);
    test::TempDir dir;
    test::WriteFile(dir / "pages/sub/a.htm", "<p>A</p>");
    TResourceCollection_v2 writer(dir / "pages", 0);
    writer.Settings.WriteString("params", "title", "Tour");
    writer.FileNames = {"sub\\a.htm"};
    {
        FileStream out(dir / "book.exe", FileStream::Mode::Create);
        out.Write("HEAD");
        writer.WriteToolArchive(out);
    }
    const std::string written = test::ReadFile(dir / "book.exe");
    ASSERT_EQ(written.size(), Expected.size());
    for (std::size_t i = 0; i < Expected.size(); ++i)
        ASSERT_EQ(written[i], Expected[i]) << "first difference at file offset " << i;
}

}  // namespace
}  // namespace quill::builder
