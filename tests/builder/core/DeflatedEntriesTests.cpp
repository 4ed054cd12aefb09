/*
 * Checks that DeflatedEntries, which takes entries whose bytes come from a reader callback and
 * runs them on worker threads, writes the same archive bytes as adding each entry to an
 * ArchiveLayout in turn. It also checks that the placement callback sees indexes in the order
 * added, and that a reader's error surfaces only after the entries before it are placed. Write
 * builds one archive through a lambda and returns what the layout left behind, so a serial and a
 * threaded run can be compared byte for byte.
 */
#include "builder/core/DeflatedEntries.h"

#include "support/CompilerQuirks.h"
#include "support/SameBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quill::builder {
namespace {

// What Write hands back: the archive's bytes, the indexes the placement callback received (left
// empty by the serial run), and the records the layout filled.
struct Written {
    std::string file;
    std::vector<std::uint64_t> placed;
    std::vector<TResEntry> records;
};

// Lays out entries through add, one archive in a file of its own.
template <class Add>
Written Write(std::size_t count, Add&& add) {
    test::TempDir dir;
    Written written;
    {
        FileStream out(dir / "archive", FileStream::Mode::Create);
        ArchiveLayout layout(out, count, MaxArchiveSize, written.records);
        add(layout, written.placed);
        layout.Finish();
    }
    written.file = test::ReadFile(dir / "archive");
    return written;
}

// Gives i % 40 lines, each holding line * i, so entry sizes vary and every fortieth page is empty;
// for example, i = 3 gives the lines for 0, 3 and 6.
std::string Page(std::size_t i) {
    std::string page;
    for (std::size_t line = 0; line < i % 40; ++line) page += "<p>line " + std::to_string(line * i) + "</p>\r\n";
    return page;
}

// More entries than one thread may keep ahead, so that the oldest must be placed before more
// are added; a long one among them finishes after those behind it.
TEST(DeflatedEntries, PlacesEntriesInTheOrderAddedWithTheSerialBytes) {
    constexpr std::size_t count = 300;
    // The reference run: entry 7 is 3 << 20 = 3145728 bytes of 'x', far longer than any page, and
    // the same rule is used in the threaded runs below.
    const Written serial = Write(count, [&](ArchiveLayout& layout, std::vector<std::uint64_t>&) {
        QUILL_IGNORE_GCC_RESTRICT_BEGIN
        for (std::size_t i = 0; i < count; ++i)
            layout.Add("e" + std::to_string(i), i == 7 ? std::string(3 << 20, 'x') : Page(i), BestLevelIndex);
        QUILL_IGNORE_GCC_RESTRICT_END
    });
    // One worker thread and three must both give exactly the serial bytes and the indexes 0 to 299
    // in order.
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        const Written parallel = Write(count, [&](ArchiveLayout& layout, std::vector<std::uint64_t>& placed) {
            DeflatedEntries entries(layout, BestLevelIndex, [&](std::uint64_t index) { placed.push_back(index); },
                                    threads);
            QUILL_IGNORE_GCC_RESTRICT_BEGIN
            for (std::size_t i = 0; i < count; ++i)
                entries.Add("e" + std::to_string(i), [i] { return i == 7 ? std::string(3 << 20, 'x') : Page(i); });
            QUILL_IGNORE_GCC_RESTRICT_END
            entries.Finish();
        });
        EXPECT_PRED_FORMAT2(test::SameBytes, serial.file, parallel.file);
        ASSERT_EQ(parallel.placed.size(), count);
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(parallel.placed[i], i);
    }
}

TEST(DeflatedEntries, AFailedReadIsRaisedInItsTurnAfterTheEntriesBeforeIt) {
    std::vector<std::uint64_t> placed;
    std::vector<TResEntry> records;
    test::TempDir dir;
    FileStream out(dir / "archive", FileStream::Mode::Create);
    ArchiveLayout layout(out, 40, MaxArchiveSize, records);
    // Compression level 1 with four threads; each placed index is recorded so the test can count
    // how far placement got before the error.
    DeflatedEntries entries(layout, 1, [&](std::uint64_t index) { placed.push_back(index); }, 4);
    try {
        QUILL_IGNORE_GCC_RESTRICT_BEGIN
        for (std::size_t i = 0; i < 40; ++i)
            entries.Add("e" + std::to_string(i), [i]() -> std::string {
                // Two readers fail, but only the first in order, e25, may be raised, even if e30's
                // reader runs first on another thread.
                if (i == 25 || i == 30) throw std::runtime_error("cannot read e" + std::to_string(i));
                return Page(i);
            });
        QUILL_IGNORE_GCC_RESTRICT_END
        entries.Finish();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cannot read e25");
    }
    // Exactly e0 to e24 were placed and recorded before the error, and nothing after it was
    // written.
    EXPECT_EQ(placed.size(), 25u);
    ASSERT_EQ(records.size(), 25u);
    EXPECT_EQ(EntryName(records.back()), "e24");
}

}  // namespace
}  // namespace quill::builder
