/*
 * Builds a page folder full of awkward entries in a temporary folder and runs TFilesScanner over
 * it. The tests check which hits each attribute set, mask and recursion flag gives, and what path,
 * size and attributes each hit carries. They also cover the OnProcess and OnChanged events,
 * stopping through MessagePump, sorting, scanning mount points, and totals above 32 bits. JoinPath
 * and DosDateTime are tested at the end.
 */
#include "builder/core/FolderScanner.h"
#include "builder/core/PageList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace quill::builder {
namespace {

namespace fs = std::filesystem;

// A page folder with the awkward cases: a hidden file, a read-only file, a name without a dot,
// a folder with a dot in its name, a link loop, links inside and outside, a name holding "\",
// a file and a folder whose names are not UTF-8.
class ScanFixture : public ::testing::Test {
protected:
    // The expected lists show that names holding a backslash or non-UTF-8 bytes, links that lead
    // outside the root or loop back, and the dangling link never appear; only the link inside the
    // root, inside.htm, is listed.
    void SetUp() override {
        root = (dir.Path() / "site").string();
        const fs::path r = root;
        fs::create_directories(r / "img" / "deep");
        fs::create_directories(r / "pics.old");
        fs::create_directories(dir.Path() / "elsewhere");
        test::WriteFile(r / "index.htm", "0123456789");
        test::WriteFile(r / "README", "12345");
        test::WriteFile(r / ".hidden.css", "abc");
        test::WriteFile(r / "Beta.htm", "b");
        test::WriteFile(r / "alpha.htm", "a");
        test::WriteFile(r / "readonly.txt", "ro");
        // Mode 0444 gives this file the read-only bit that later cases select on.
        chmod((r / "readonly.txt").c_str(), 0444);
        test::WriteFile(r / "img" / "logo.gif", "GIF89a");
        test::WriteFile(r / "img" / "deep" / "x.png", "png");
        test::WriteFile(r / "pics.old" / "a.jpg", "jpg");
        test::WriteFile(r / "back\\slash.htm", "never");
        test::WriteFile(r / "caf\xE9.htm", "never");
        test::WriteFile(r / "r\xF4le" / "page.htm", "never");
        test::WriteFile(dir.Path() / "elsewhere" / "secret.htm", "secret");
        fs::create_directory_symlink(".", r / "loop");
        fs::create_directory_symlink(dir.Path() / "elsewhere", r / "outdir");
        fs::create_symlink(dir.Path() / "elsewhere" / "secret.htm", r / "outside.htm");
        fs::create_symlink("img/logo.gif", r / "inside.htm");
        fs::create_symlink("missing.htm", r / "dangling.htm");
    }

    // Scans root with the given settings and returns each hit relative to root, with backslash
    // separators as in the expected lists.
    std::vector<std::string> Run(TFileAttributes attributes, const std::string& mask, bool recursive = true) {
        TFilesScanner scanner;
        scanner.SetScanDir(root);
        scanner.ScanOptions = soSpecifiedDir;
        scanner.Attributes = attributes;
        scanner.FileMask = mask;
        scanner.Recursive = recursive;
        scanner.Scan();
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < scanner.FileList.Count(); ++i) {
            const TFileObject& file = scanner.FileList.Item(i);
            names.push_back(RelativePageName(root, file.Path + file.Name));
        }
        return names;
    }

    test::TempDir dir;
    std::string root;
};

using Names = std::vector<std::string>;

// faArchive alone lists plain files, hidden and read-only ones included. Adding faReadOnly, or
// using faHidden, narrows the hits to files with that bit. An empty set also lists the folder
// pics.old, because the "*.*" dot rule applies to folder names too; that is why faDirectory with
// "*.*" gives only pics.old.
TEST_F(ScanFixture, AttributeAndMaskTable) {
    struct Case {
        TFileAttributes Attributes;
        const char* Mask;
        bool Recursive;
        Names Expected;
    };
    const std::vector<Case> cases = {
        {{faArchive}, "*.*", true,
         {".hidden.css", "alpha.htm", "Beta.htm", "img\\deep\\x.png", "img\\logo.gif", "index.htm", "inside.htm",
          "pics.old\\a.jpg", "readonly.txt"}},
        {{faArchive}, "*", true,
         {".hidden.css", "alpha.htm", "Beta.htm", "img\\deep\\x.png", "img\\logo.gif", "index.htm", "inside.htm",
          "pics.old\\a.jpg", "README", "readonly.txt"}},
        {{faArchive}, "*.*", false, {".hidden.css", "alpha.htm", "Beta.htm", "index.htm", "inside.htm", "readonly.txt"}},
        {{}, "*.*", true,
         {".hidden.css", "alpha.htm", "Beta.htm", "img\\deep\\x.png", "img\\logo.gif", "index.htm", "inside.htm",
          "pics.old", "pics.old\\a.jpg", "readonly.txt"}},
        {{faArchive, faReadOnly}, "*", true, {"readonly.txt"}},
        {{faHidden}, "*", true, {".hidden.css"}},
        {{faDirectory}, "*", true, {"img", "img\\deep", "pics.old"}},
        {{faDirectory}, "*.*", true, {"pics.old"}},
        {{faDirectory}, "*", false, {"img", "pics.old"}},
        {{faArchive}, "*.htm, *.gif", true, {"alpha.htm", "Beta.htm", "img\\logo.gif", "index.htm", "inside.htm"}},
    };
    // The case index is printed so that a failing row can be found in the table.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Run(cases[i].Attributes, cases[i].Mask, cases[i].Recursive), cases[i].Expected) << "case " << i;
}

TEST_F(ScanFixture, HitsCarryPathSizeAndAttributes) {
    TFilesScanner scanner;
    PreparePageScan(scanner, root);
    scanner.Scan();
    EXPECT_EQ(scanner.FilesCount(), 9);
    // The nine sizes, in list order: .hidden.css 3, alpha 1, Beta 1, x.png 3, logo.gif 6, index
    // 10, inside.htm 6 (its target's size), a.jpg 3, readonly 2, totalling 35.
    EXPECT_EQ(scanner.FilesSize(), 3u + 1 + 1 + 3 + 6 + 10 + 6 + 3 + 2);
    const TFileObject& hidden = scanner.FileList.Item(0);
    EXPECT_EQ(hidden.Name, ".hidden.css");
    // Path keeps a trailing "/", so Path + Name gives the full path.
    EXPECT_EQ(hidden.Path, root + "/");
    EXPECT_EQ(hidden.Size, 3);
    EXPECT_EQ(hidden.Attr, faArchiveBit | faHiddenBit);
    const TFileObject& deep = scanner.FileList.Item(3);
    EXPECT_EQ(deep.Path, root + "/img/deep/");
    EXPECT_EQ(scanner.FileList.Item(8).Attr, faArchiveBit | faReadOnlyBit);
    const TFileObject& linked = scanner.FileList.Item(6);  // a link inside the root: the target's size
    EXPECT_EQ(linked.Name, "inside.htm");
    EXPECT_EQ(linked.Size, 6);
}

// With UpdateList off, nothing is stored, yet the count 9 and size 35 still reach OnChanged
// exactly once. OnProcess fires once per folder visited, root first, with no trailing slash,
// unlike the Path of hits.
TEST_F(ScanFixture, EventsCountersAndUpdateList) {
    TFilesScanner scanner;
    PreparePageScan(scanner, root);
    scanner.UpdateList = false;
    std::vector<std::string> folders;
    scanner.OnProcess = [&](TFilesScan&, const std::string& folder, std::int32_t, std::uint32_t) {
        folders.push_back(folder);
    };
    int changed = 0;
    scanner.OnChanged = [&](TFilesScan&, std::int32_t count, std::uint32_t size) {
        ++changed;
        EXPECT_EQ(count, 9);
        EXPECT_EQ(size, 35u);
    };
    scanner.Scan();
    EXPECT_EQ(scanner.FileList.Count(), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(folders, (Names{root, root + "/img", root + "/img/deep", root + "/pics.old"}));
}

// Stop is called on the third pump call, after three files are listed; OnChanged still reports
// those three. StopRequested stays set after the stopped run, and the next Scan clears it and
// rebuilds the list from scratch.
TEST_F(ScanFixture, StopEndsTheWalkAndStillReports) {
    TFilesScanner scanner;
    PreparePageScan(scanner, root);
    int pumped = 0;
    scanner.MessagePump = [&] {
        if (++pumped == 3) scanner.Stop();
    };
    std::int32_t reported = -1;
    scanner.OnChanged = [&](TFilesScan&, std::int32_t count, std::uint32_t) { reported = count; };
    scanner.Stop();  // a stop before the scan has no effect
    scanner.Scan();
    EXPECT_EQ(scanner.FileList.Count(), 3);  // .hidden.css, alpha.htm, Beta.htm
    EXPECT_EQ(reported, 3);
    EXPECT_TRUE(scanner.StopRequested());

    scanner.MessagePump = nullptr;
    scanner.Scan();
    EXPECT_FALSE(scanner.StopRequested());
    EXPECT_EQ(scanner.FileList.Count(), 9);  // a new run replaces the list
}

// With ProcessMsg off, the pump is never called during a full scan.
TEST_F(ScanFixture, NoMessagesRunWithoutProcessMsg) {
    TFilesScanner scanner;
    PreparePageScan(scanner, root);
    scanner.ProcessMsg = false;
    int pumped = 0;
    scanner.MessagePump = [&] { ++pumped; };
    scanner.Scan();
    EXPECT_EQ(pumped, 0);
}

// In the non-recursive list, index.htm at 10 bytes is the largest, so it leads by size. By name,
// with case ignored, Beta.htm comes third after .hidden.css and alpha.htm.
TEST_F(ScanFixture, SortedScannerListsByName) {
    TFilesScanner scanner;
    PreparePageScan(scanner, root);
    scanner.Recursive = false;
    int changed = 0;
    scanner.OnChanged = [&](TFilesScan&, std::int32_t, std::uint32_t) { ++changed; };
    scanner.SetSorted(soBySize);  // an empty list raises nothing
    EXPECT_EQ(changed, 0);
    scanner.Scan();
    EXPECT_EQ(scanner.FileList.Item(0).Name, "index.htm");
    changed = 0;
    scanner.SetSorted(soBySize);  // the same mode: no re-sort, but the event
    EXPECT_EQ(changed, 1);
    scanner.SetSorted(soByName);
    EXPECT_EQ(scanner.FileList.Item(0).Name, ".hidden.css");
    EXPECT_EQ(scanner.FileList.Item(2).Name, "Beta.htm");
}

// The mask is parsed before the walk: the earlier run's count is reset to 0 and neither event
// fires.
TEST_F(ScanFixture, MalformedMaskFailsBeforeAnyFolder) {
    TFilesScanner scanner;
    PreparePageScan(scanner, root);
    scanner.Scan();
    scanner.FileMask = "*.htm,[x";
    bool processed = false;
    bool changed = false;
    scanner.OnProcess = [&](TFilesScan&, const std::string&, std::int32_t, std::uint32_t) { processed = true; };
    scanner.OnChanged = [&](TFilesScan&, std::int32_t, std::uint32_t) { changed = true; };
    EXPECT_THROW(scanner.Scan(), MaskError);
    EXPECT_FALSE(processed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(scanner.FilesCount(), 0);
}

// An empty name, a missing folder and a plain file each give one OnProcess call with exactly that
// string, and no hits.
TEST_F(ScanFixture, EmptyOrMissingFolderGivesNothing) {
    for (const std::string& folder : {std::string(), root + "/missing", root + "/index.htm"}) {
        TFilesScanner scanner;
        PreparePageScan(scanner, folder);
        int processed = 0;
        scanner.OnProcess = [&](TFilesScan&, const std::string& seen, std::int32_t, std::uint32_t) {
            ++processed;
            EXPECT_EQ(seen, folder);
        };
        scanner.Scan();
        EXPECT_EQ(processed, 1);
        EXPECT_EQ(scanner.FileList.Count(), 0);
    }
}

// PreparePageScan itself refuses the folder, and the message names the encoding problem.
TEST_F(ScanFixture, ARootWhoseNameIsNotUtf8IsRefusedWithAClearError) {
    TFilesScanner scanner;
    try {
        PreparePageScan(scanner, root + "/r\xF4le");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not UTF-8"), std::string::npos) << e.what();
    }
}

// Without SetScanDir, the scan covers every mount point in order: the six non-recursive hits in
// root, then secret.htm from the second, giving 7; the third, flagged false, adds nothing. With
// soSpecifiedDisk, only the mount holding the given folder is scanned, so the recursive run finds
// root's nine files.
TEST_F(ScanFixture, DrivesAreMountPoints) {
    const std::string second = (dir.Path() / "elsewhere").string();
    TFilesScanner scanner;
    scanner.FileMask = "*.*";
    scanner.MountPoints = [&] {
        return std::vector<MountPoint>{{root, true}, {second, true}, {(dir.Path() / "off").string(), false}};
    };
    scanner.Recursive = false;
    scanner.Scan();  // soGlobal: every drive in order
    ASSERT_EQ(scanner.FileList.Count(), 7);
    EXPECT_EQ(scanner.FileList.Item(0).Path, root + "/");
    EXPECT_EQ(scanner.FileList.Item(6).Path, second + "/");

    scanner.ScanOptions = soSpecifiedDisk;
    scanner.SetScanDir(root + "/img/deep");  // the whole drive that holds the folder
    scanner.Recursive = true;
    scanner.Scan();
    EXPECT_EQ(scanner.FileList.Count(), 9);
}

// 3221225472 = 3 × 2^30, which is above the signed 32-bit limit of 2147483647; both FilesSize and
// the text keep the full value.
TEST_F(ScanFixture, TotalsAboveTwoGigabytesStayPositive) {
    const fs::path big = dir.Path() / "big";
    fs::create_directory(big);
    test::WriteFile(big / "a.bin", "");
    fs::resize_file(big / "a.bin", 3221225472ull);  // sparse: no disk space used
    TFilesScanner scanner;
    PreparePageScan(scanner, big.string());
    scanner.Scan();
    EXPECT_EQ(scanner.FilesSize(), 3221225472u);
    EXPECT_EQ(TotalSizeText(scanner.FilesSize()), "Total size: 3221225472 bytes");
}

// Adds "/" only when the folder lacks one; an empty folder gives an empty result rather than the
// bare name.
TEST(JoinPath, OneSeparatorAtTheSeam) {
    EXPECT_EQ(JoinPath("/", "a.htm"), "/a.htm");
    EXPECT_EQ(JoinPath("/pages", "a.htm"), "/pages/a.htm");
    EXPECT_EQ(JoinPath("/pages/", "a.htm"), "/pages/a.htm");
    EXPECT_EQ(JoinPath("", "a.htm"), "");
    EXPECT_EQ(JoinPath("/pages", ""), "/pages/");
}

// TZ is pinned to UTC so that the local-time packing is fixed. Afterwards the former TZ is
// restored, or removed if it was unset, and tzset rereads it.
TEST(DosDateTime, PacksLocalTime) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(DosDateTime(946782246), 0x28221883);  // 2000-01-02 03:04:06
    EXPECT_EQ(DosDateTime(0), 0x00210000);          // before 1980: 1980-01-01 00:00
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace quill::builder
