/*
 * Tests PatchSizeOfCode and TExeImage on real files. PatchSizeOfCode takes a borrowed descriptor
 * and writes SizeOfCodeFor(file size) into the SizeOfCode field of a PE32 head whose NT headers
 * end within the file. The cases show it leaves ELF heads, short MZ files and heads with a bad
 * e_lfanew unchanged. It raises EExeError for text files and for descriptors it cannot map, and in
 * all cases the descriptor stays open at its position.
 */
#include "package/ExeImage.h"
#include "package/SizeRule.h"

#include "support/ExeFixtures.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {
namespace {

using test::GetInt32;
using test::MakePe32;
using test::PutInt32;

// e_lfanew is the 32-bit field at offset 60 of the DOS header; a negative value is stored as its
// two's-complement bits.
std::string WithLfanew(std::string file, std::int32_t lfanew) {
    PutInt32(file, 60, static_cast<std::uint32_t>(lfanew));
    return file;
}

// patched says whether SizeOfCode is expected to change, and error is compared exactly with the
// EExeError message.
struct HeadCase {
    const char* label;
    std::string bytes;
    int openFlags = O_RDWR;         // -1: hand over descriptor -1
    const char* error = nullptr;    // expected message, or none
    bool patched = false;
};

std::vector<HeadCase> HeadCases() {
    const std::string pe = MakePe32();
    const std::string archive = test::BuildArchive({{"config.ini", "[params]\r\n"}});
    // The ELF magic, 60 filler bytes and an archive give a head that is not PE but has appended
    // data.
    std::string elf = std::string("\x7F" "ELF", 4) + std::string(60, '\x01') + archive;
    return {
        {"PE32 with an archive appended", pe + archive, O_RDWR, nullptr, true},
        {"NT headers end at the last byte", pe, O_RDWR, nullptr, true},
        {"ELF head", elf, O_RDWR, nullptr, false},
        {"text file", "Just some text, not a program.\n", O_RDWR, "unrecognized file format", false},
        {"empty file", "", O_RDWR, "CreateFileMapping failed", false},
        {"read-only descriptor", pe, O_RDONLY, "CreateFileMapping failed", false},
        {"write-only descriptor", pe, O_WRONLY, "CreateFileMapping failed", false},
        {"descriptor -1", pe, -1, "CreateFileMapping failed", false},
        {"e_lfanew negative", WithLfanew(pe, -4), O_RDWR, nullptr, false},
        {"e_lfanew past the end", WithLfanew(pe, 100000), O_RDWR, nullptr, false},
        {"e_lfanew near the 32-bit limit", WithLfanew(pe, 0x7FFFFFF0), O_RDWR, nullptr, false},
        {"NT headers one byte short", pe.substr(0, pe.size() - 1) , O_RDWR, nullptr, false},
        {"e_lfanew at other bytes", WithLfanew(pe + archive, 0), O_RDWR, nullptr, false},
        {"10-byte MZ file", std::string("MZ") + std::string(8, '\0'), O_RDWR, nullptr, false},
    };
}

TEST(ExeImage, PatchesOnlySizeOfCodeOfPeHeads) {
    for (const HeadCase& c : HeadCases()) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string path = dir / "head.exe";
        test::WriteFile(path, c.bytes);
        // An openFlags of -1 skips the open and passes -1 itself; otherwise the file is opened
        // with the case's access mode.
        int fd = c.openFlags < 0 ? -1 : ::open(path.c_str(), c.openFlags | O_CLOEXEC);
        ASSERT_TRUE(c.openFlags < 0 || fd >= 0);
        if (fd >= 0) {
            // Starting at offset 3 lets the test check later that the call leaves the position
            // where it was.
            ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
        }

        // written stays empty when the call throws, so the patched flag is checked only after a
        // return.
        std::optional<bool> written;
        try {
            written = PatchSizeOfCode(fd);
            EXPECT_EQ(c.error, nullptr) << "no error raised";
        } catch (const EExeError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.error);
        }
        if (written) {
            EXPECT_EQ(*written, c.patched);
        }

        std::string expected = c.bytes;
        // MakePe32 puts the NT headers at 64, and SizeOfCode lies 28 bytes in: the 4-byte
        // signature, the 20-byte file header, then 4 bytes of the optional header.
        if (c.patched) PutInt32(expected, 64 + 28, SizeOfCodeFor(c.bytes.size()));
        EXPECT_EQ(test::ReadFile(path), expected);

        if (fd >= 0) {
            // The borrowed descriptor stays open, its position unmoved.
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
            EXPECT_EQ(::close(fd), 0);
        }
    }
}

TEST(ExeImage, LocatesHeadersOfAPeHeadAndLeavesTheDescriptorUsable) {
    test::TempDir dir;
    const std::string path = dir / "stub.exe";
    const std::string pe = MakePe32() + "tail";
    test::WriteFile(path, pe);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        TExeImage image(fd);
        EXPECT_EQ(image.SourceHandle(), fd);
        EXPECT_EQ(image.PeState(), 0);
        // The view covers the whole file, "tail" included, with the DOS header at its start.
        EXPECT_EQ(image.MapSize(), pe.size());
        EXPECT_EQ(image.DosHeaderPtr(), image.MapView());
        EXPECT_EQ(image.NtHeadersPtr(), image.MapView() + 64);
        image.MapView()[pe.size() - 1] = 'L';  // writes through the view reach the file
    }
    // After the image is gone, a write through the same descriptor still succeeds, so destroying
    // the image does not close it.
    ASSERT_EQ(::pwrite(fd, "!", 1, static_cast<off_t>(pe.size())), 1);
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(test::ReadFile(path), MakePe32() + "taiL!");
}

// Sizes are reduced modulo 2^32, so 0x100000005 becomes 5 while 0xFFFFFFFF stays whole.
TEST(ExeImage, SizeRuleKeepsTheLow32Bits) {
    EXPECT_EQ(SizeOfCodeFor(312), 312u);
    EXPECT_EQ(SizeOfCodeFor(0x1'0000'0005ull), 5u);
    EXPECT_EQ(SizeOfCodeFor(0xFFFF'FFFFull), 0xFFFF'FFFFu);
}

}  // namespace
}  // namespace quill
