/*
 * Checks that TMappingCollection releases each record's file handle when the record is deleted,
 * cleared or destroyed, and how FindArchiveSignature skips earlier matches and stops short of the
 * data's end. MapRecord builds a record by hand: it opens the file, takes its size from the end
 * offset and maps it read-only.
 */
#include "package/MappedFiles.h"
#include "package/SignatureScan.h"
#include "package/ArchiveFormat.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace quill;

namespace {

std::unique_ptr<TMapping_rec> MapRecord(const std::string& path) {
    auto record = std::make_unique<TMapping_rec>();
    record->FileName = path;
    record->FileHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    off_t size = ::lseek(record->FileHandle, 0, SEEK_END);
    record->MapSize = static_cast<std::size_t>(size);
    void* view = ::mmap(nullptr, record->MapSize, PROT_READ, MAP_SHARED, record->FileHandle, 0);
    // Mapping an empty file fails, so such a record keeps its handle but has no view.
    record->MapView = view == MAP_FAILED ? nullptr : view;
    return record;
}

// F_GETFD fails on a descriptor that is not open, which is how the tests see that a handle was
// closed.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(TMappingCollection, DeletingMovesLaterRecordsUpAndReleasesTheFile) {
    test::TempDir dir;
    TMappingCollection list;
    std::vector<int> handles;
    for (const char* name : {"a", "b", "c"}) {
        test::WriteFile(dir.Path() / name, std::string("content of ") + name);
        list.Add(MapRecord(dir / name));
        handles.push_back(list[list.Count() - 1].FileHandle);
    }
    // Indices outside 0 to Count() - 1 delete nothing.
    list.DeleteMapping(-1);
    list.DeleteMapping(3);
    EXPECT_EQ(list.Count(), 3);

    // Deleting the first record moves b and c up one place and closes a's handle; c's view stays
    // mapped and readable.
    list.DeleteMapping(0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].FileName, dir / "b");
    EXPECT_EQ(list[1].FileName, dir / "c");
    EXPECT_EQ(std::string(static_cast<const char*>(list[1].MapView), 12), "content of c");
    EXPECT_FALSE(IsOpen(handles[0]));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(IsOpen(handles[1]));
    EXPECT_FALSE(IsOpen(handles[2]));
}

TEST(TMappingCollection, ARecordWithoutAViewIsReleasedLikeAnyOther) {
    test::TempDir dir;
    test::WriteFile(dir.Path() / "empty", "");
    auto record = MapRecord(dir / "empty");
    EXPECT_EQ(record->MapView, nullptr);
    int fd = record->FileHandle;
    {
        // The collection is destroyed at the end of this block and must close the handle even
        // though the record has no view.
        TMappingCollection list;
        list.Add(std::move(record));
    }
    EXPECT_FALSE(IsOpen(fd));
}

TEST(FindArchiveSignature, SkipsAndEndMargins) {
    const std::string sig(reinterpret_cast<const char*>(ArchiveSignature), ArchiveSignatureSize);
    const std::string head = "MZ-head-" + sig + "-rest-of-head-";
    const std::string file = head + sig + std::string(100, 'd');
    // The third argument is how many matches to pass over: 0 finds the first at offset 8, after
    // "MZ-head-", 1 the second at head.size(), 2 none.
    EXPECT_EQ(FindArchiveSignature(file.data(), file.size(), 0, 30), 8u);
    EXPECT_EQ(FindArchiveSignature(file.data(), file.size(), 1, 30), head.size());
    EXPECT_EQ(FindArchiveSignature(file.data(), file.size(), 2, 30), std::nullopt);
    EXPECT_EQ(FindArchiveSignature(sig.data(), sig.size(), 0, 15), 0u);

    // The last candidate position is size - margin, and a match must lie inside the data.
    const std::string tail29 = std::string(50, 'x') + sig + std::string(13, 'y');  // starts at size - 29
    // With margin 30 the last candidate is size - 30, one before this match, so it is missed;
    // margin 15 reaches it.
    EXPECT_EQ(FindArchiveSignature(tail29.data(), tail29.size(), 0, 30), std::nullopt);
    EXPECT_EQ(FindArchiveSignature(tail29.data(), tail29.size(), 0, 15), 50u);
    const std::string tail30 = std::string(50, 'x') + sig + std::string(14, 'y');  // starts at size - 30
    EXPECT_EQ(FindArchiveSignature(tail30.data(), tail30.size(), 0, 30), 50u);

    for (std::size_t size = 0; size <= 40; ++size) {
        std::string small = (sig + sig + sig).substr(0, size);
        auto found = FindArchiveSignature(small.data(), small.size(), 0, 15);
        // From 16 bytes the first signature fits whole; at 15 bytes position 0 is still a
        // candidate, but the signature would run past the end.
        EXPECT_EQ(found.has_value(), size >= 16) << size;
    }
    // Null data gives no match whatever size is passed.
    EXPECT_EQ(FindArchiveSignature(nullptr, 100, 0, 15), std::nullopt);
}
