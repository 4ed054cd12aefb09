/*
 * Tests TResourceCollection_v2 writing ebook and tool archives behind the fixed Head bytes.
 * OpenArchive checks the result against the layout rule, which requires that entries follow each
 * other with no gaps and end at the end of the file. The tests cover each compression level;
 * checking that pages deflated in parallel match an ArchiveLayout serial write byte for byte;
 * progress reports; names cut to 255 bytes; and what remains on disk when the library, a page or
 * the size limit causes a failure. Each test writes its pages under a temporary folder, which Root
 * and LibraryFolder point into.
 */
#include "builder/core/ArchiveWriter.h"
#include "package/ExeImage.h"
#include "package/OutputFile.h"
#include "package/SizeRule.h"

#include "package/ResInvoker.h"
#include "support/ExeFixtures.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <gtest/gtest.h>

namespace quill::builder {
namespace {

using test::ExtractBytes;

// Any bytes will do; OpenArchive checks that the writer did not overwrite them.
const std::string Head = "HEAD-BYTES-OF-THE-STUB";
const std::string Library = test::LoadableLibrary();

class ArchiveWriterTest : public ::testing::Test {
protected:
    // Every test starts with the viewer library in bin; the failure test removes it and then
    // restores it.
    ArchiveWriterTest() { test::WriteFile(dir / "bin/folioview.dll", Library); }

    std::string Root() const { return dir / "pages"; }
    std::string LibraryFolder() const { return dir / "bin"; }
    void AddPage(const std::string& fileName, const std::string& content) {
        test::WriteFile(dir.Path() / "pages" / fileName, content);
    }

    // Writes Head, then the archive; returns the whole output file.
    std::string WriteEbook(TResourceCollection_v2& writer, const TProgressCallback& progress = {}) {
        {
            FileStream out(Output(), FileStream::Mode::Create);
            out.Write(Head);
            // The archive starts at the stream's current position, which is right after Head.
            writer.WriteEbookArchive(out, LibraryFolder(), progress);
        }
        return test::ReadFile(Output());
    }

    std::string Output() const { return dir / "book.exe"; }

    test::TempDir dir;
};

// The archive behind Head, checked against the layout rule. It reads file's bytes: keep file.
TRes_invoker OpenArchive(const std::string& file) {
    // Entry offsets are counted from the start of the archive, just after Head, not from the start
    // of the file.
    EXPECT_EQ(file.compare(0, Head.size(), Head), 0) << "head bytes changed";
    const char* archive = file.data() + Head.size();
    const std::uint64_t length = file.size() - Head.size();
    TRes_invoker invoker = TRes_invoker::OpenChecked(archive, length);
    // The first entry's data must begin right after the directory of EntryCount records.
    std::uint64_t next = EntryPosition(static_cast<std::uint64_t>(invoker.EntryCount()));
    for (std::int32_t i = 0; i < invoker.EntryCount(); ++i) {
        TResEntry entry = invoker.GetEntry(i);
        EXPECT_EQ(static_cast<std::uint64_t>(entry.Offset), next) << "entry " << i << " is not contiguous";
        next += static_cast<std::uint64_t>(entry.Size);
    }
    EXPECT_EQ(next, length) << "the file does not end with the last entry";
    return invoker;
}

// Deleted so that a temporary string cannot be passed; its bytes would be gone after the call, yet
// the returned invoker still reads them.
TRes_invoker OpenArchive(std::string&&) = delete;

// The zlib header's second byte: its top two bits tell the level class.
unsigned char ZlibFlagByte(const TRes_invoker& invoker, std::int32_t index) {
    // Offset + 1 skips the zlib header's first byte (0x78) to reach its flag byte.
    return invoker.Archive[invoker.GetEntry(index).Offset + 1];
}

TEST_F(ArchiveWriterTest, EbookRoundTripsAtEveryLevel) {
    const std::string page = "<html><body>" + std::string(300, 'q') + "</body></html>";
    const std::string picture("GIF89a\0\xff\x10", 9);
    AddPage("index.htm", page);
    AddPage("images/logo.gif", picture);
    AddPage("empty.htm", "");
    // The flag byte expected for each level 0 to 3. Levels 0 and 1 share the same value.
    const unsigned char levelFlags[] = {0x01, 0x01, 0x9C, 0xDA};

    for (std::uint8_t level = 0; level < 4; ++level) {
        SCOPED_TRACE(LevelTexts[level]);
        TResourceCollection_v2 writer(Root(), level);
        writer.FileNames = {"index.htm", "images\\logo.gif", "empty.htm"};
        writer.Settings.WriteString("params", "title", "A book");
        writer.Settings.WriteString("compress", "level", LevelTexts[level]);
        std::vector<int> progress;
        int pumped = 0;
        // Counts calls to the writer's message pump; with three pages it must run three times.
        writer.ProcessMessages = [&] { ++pumped; };

        const std::string file = WriteEbook(writer, [&](int percent) { progress.push_back(percent); });

        TRes_invoker archive = OpenArchive(file);
        ASSERT_EQ(archive.EntryCount(), 5);
        const std::string names[] = {"config.ini", "folioview.dll", "index.htm", "images\\logo.gif", "empty.htm"};
        // Entries appear in this order: the settings text, then the library, then the pages in
        // FileNames order.
        const std::string contents[] = {writer.Settings.ToText(), Library, page, picture, ""};
        ASSERT_EQ(writer.Count(), 5);
        for (std::int32_t i = 0; i < 5; ++i) {
            TResEntry entry = archive.GetEntry(i);
            EXPECT_EQ(EntryName(entry), names[i]);
            EXPECT_EQ(ExtractBytes(archive, i), contents[i]) << names[i];
            EXPECT_EQ(archive.Archive[entry.Offset], 0x78);
            EXPECT_EQ(ZlibFlagByte(archive, i), levelFlags[level]) << names[i];
            ASSERT_NE(writer.EntryAt(i), nullptr);
            // The writer's in-memory record for each entry must equal the directory record written
            // to disk, byte for byte.
            EXPECT_EQ(std::memcmp(writer.EntryAt(i), &entry, sizeof entry), 0) << names[i];
        }
        // Even an empty page gets a zlib stream with a header and a checksum, so its size is never
        // zero.
        EXPECT_GT(archive.GetEntry(4).Size, 0);
        EXPECT_EQ(writer.EntryAt(-1), nullptr);
        EXPECT_EQ(writer.EntryAt(5), nullptr);
        // Progress is reported once per page as (i + 1) * 100 / 3 in integers: 33, 66, 100.
        EXPECT_EQ(progress, (std::vector<int>{33, 66, 100}));
        EXPECT_EQ(pumped, 3);
        // Stored blocks keep the page's bytes as they are.
        EXPECT_EQ(file.find(page) != std::string::npos, level == 0);
    }
}

// Pages of every kind a deflater meets: empty, short, longer than its 32 KB input steps,
// text that packs well and bytes that do not.
std::vector<std::pair<std::string, std::string>> MixedPages(int count) {
    // A fixed seed makes the pages the same on every run.
    std::mt19937 random(17);
    std::vector<std::pair<std::string, std::string>> pages;
    for (int i = 0; i < count; ++i) {
        // Every tenth page is empty. The others are up to 90000 bytes, which exceeds a 32 KB input
        // step.
        const std::size_t size = i % 10 == 0 ? 0 : std::uniform_int_distribution<std::size_t>(1, 90000)(random);
        std::string content;
        while (content.size() < size)
            content += i % 3 == 0 ? std::string(1, static_cast<char>(random()))
                                  : "<p>page " + std::to_string(random() % 97) + " of the book</p>\r\n";
        content.resize(size);
        // The four part folders give the entries backslash names at two levels of depth.
        pages.push_back({"part" + std::to_string(i % 4) + "\\page" + std::to_string(i) + ".htm", content});
    }
    return pages;
}

// The archive of the entries as the layout writes them one after the other on this thread.
std::string SerialArchive(const std::vector<std::pair<std::string, std::string>>& entries, std::uint8_t level) {
    test::TempDir dir;
    {
        FileStream out(dir / "serial", FileStream::Mode::Create);
        out.Write(Head);
        std::vector<TResEntry> records;
        // The records vector receives each entry's directory record as the layout writes it.
        ArchiveLayout layout(out, entries.size(), MaxArchiveSize, records);
        for (const auto& [name, content] : entries) layout.Add(name, content, level);
        layout.Finish();
    }
    return test::ReadFile(dir / "serial");
}

TEST_F(ArchiveWriterTest, ThePagesDeflatedOnThreadsGiveTheBytesOfTheSerialWrite) {
    const auto pages = MixedPages(60);
    for (const auto& [name, content] : pages) {
        std::string path = name;
        // The entry names use backslashes, but the files are written to disk with forward slashes.
        std::replace(path.begin(), path.end(), '\\', '/');
        AddPage(path, content);
    }
    for (std::uint8_t level = 0; level < 4; ++level) {
        SCOPED_TRACE(LevelTexts[level]);
        TResourceCollection_v2 writer(Root(), level);
        writer.Settings.WriteString("params", "title", "A book");
        std::vector<std::pair<std::string, std::string>> entries = {{"config.ini", writer.Settings.ToText()},
                                                                    {"folioview.dll", Library}};
        for (const auto& page : pages) {
            writer.FileNames.push_back(page.first);
            entries.push_back(page);
        }
        std::vector<int> progress;
        const std::string file = WriteEbook(writer, [&](int percent) { progress.push_back(percent); });
        // The file the writer produces on its threads must equal the serial write of the same
        // entries in the same order.
        EXPECT_TRUE(file == SerialArchive(entries, level));
        ASSERT_EQ(progress.size(), pages.size());
        // Progress is reported once per page as (i + 1) * 100 / 60 in integers, so the first
        // report is 1 and the last is 100.
        for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], static_cast<int>((i + 1) * 100 / 60));
    }
}

TEST_F(ArchiveWriterTest, NoPagesGiveTwoEntriesAndNoProgress) {
    // Leftover bytes from an older, longer output lie past Head.
    test::WriteFile(Output(), Head + std::string(4000, 's'));  // an older, longer file
    TResourceCollection_v2 writer(Root(), 2);
    bool reported = false;
    {
        FileStream out(Output(), FileStream::Mode::ReadWrite);
        out.Seek(Head.size());
        writer.WriteEbookArchive(out, LibraryFolder(), [&](int) { reported = true; });
        // After writing, the position is at the end of the file, so the old tail was cut off;
        // OpenArchive's end check then confirms nothing remains after the last entry.
        EXPECT_EQ(out.Position(), out.Size());
    }
    const std::string file = test::ReadFile(Output());
    TRes_invoker archive = OpenArchive(file);
    EXPECT_EQ(archive.EntryCount(), 2);
    // An empty Settings object gives an empty config.ini entry.
    EXPECT_EQ(ExtractBytes(archive, 0), "");
    EXPECT_EQ(ExtractBytes(archive, 1), Library);
    // With no pages, the progress callback is never called.
    EXPECT_FALSE(reported);
}

TEST_F(ArchiveWriterTest, LongNamesAreCutAt255BytesWithoutSplittingACharacter) {
    // 252 bytes of folders, then two-byte characters: the one at bytes 254-255 would be split.
    const std::string folders = std::string(120, 'a') + "\\" + std::string(130, 'b') + "\\";
    // The 252 bytes of folders are followed by three two-byte characters at bytes 252-253, 254-255
    // and 256-257. A cut at 255 bytes would split the second character, so the name keeps only the
    // first and ends at 254 bytes.
    const std::string fileName = "\xC3\xA9\xC3\xA9\xC3\xA9.htm";
    AddPage(std::string(120, 'a') + "/" + std::string(130, 'b') + "/" + fileName, "deep page");
    TResourceCollection_v2 writer(Root(), 3);
    writer.FileNames = {folders + fileName};

    const std::string file = WriteEbook(writer);
    TRes_invoker archive = OpenArchive(file);
    // Entry 2 is the page, after config.ini and the library.
    EXPECT_EQ(EntryName(archive.GetEntry(2)), folders + "\xC3\xA9");
    EXPECT_EQ(ExtractBytes(archive, 2), "deep page");
}

TEST_F(ArchiveWriterTest, ToolArchiveHoldsOnlyItsSettings) {
    TResourceCollection_v2 writer(Root(), BestLevelIndex);
    writer.Settings.WriteString("brander", "password", "secret");
    int pumped = 0;
    writer.ProcessMessages = [&] { ++pumped; };
    {
        FileStream out(Output(), FileStream::Mode::Create);
        out.Write(Head);
        writer.WriteToolArchive(out);
    }
    const std::string file = test::ReadFile(Output());
    TRes_invoker archive = OpenArchive(file);
    // The tool archive holds only config.ini: no library and no pages.
    ASSERT_EQ(archive.EntryCount(), 1);
    EXPECT_EQ(EntryName(archive.GetEntry(0)), "config.ini");
    EXPECT_EQ(ExtractBytes(archive, 0), "[brander]\r\npassword=secret\r\n\r\n");
    // BestLevelIndex gives the same flag byte as level 3 does in the round-trip test.
    EXPECT_EQ(ZlibFlagByte(archive, 0), 0xDA);
    // With no pages written, the message pump is never called.
    EXPECT_EQ(pumped, 0);
}

// After a failed write the output holds the head, the header and the records written so far.
void ExpectCutAfterRecords(const std::string& file, std::int32_t count, const std::vector<std::string>& names) {
    // The file ends right after the records already written; no entry data follows them.
    ASSERT_EQ(file.size(), Head.size() + EntryPosition(names.size()));
    TRes_invoker archive(file.data() + Head.size());
    EXPECT_EQ(std::memcmp(archive.Archive, ArchiveSignature, ArchiveSignatureSize), 0);
    // The header already holds the full planned count, which is the pages plus config.ini and the
    // library.
    EXPECT_EQ(archive.EntryCount(), count);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(EntryName(archive.GetEntry(static_cast<std::int32_t>(i))), names[i]);
}

TEST_F(ArchiveWriterTest, MissingLibraryOrPageRaisesAndKeepsTheRecordsWritten) {
    AddPage("index.htm", "first");
    struct Case {
        const char* label;
        bool libraryPresent;
        std::vector<std::string> pages;
        std::string missing;
        std::vector<std::string> written;
    };
    // The fields are: the label; whether the library exists; the page names; the text the error
    // message must contain; and the names whose records were written before the failure.
    const Case cases[] = {
        {"library missing", false, {"index.htm"}, "bin/folioview.dll", {"config.ini"}},
        {"page missing", true, {"index.htm", "sub\\gone.htm"}, "\"sub\\gone.htm\"",
         {"config.ini", "folioview.dll", "index.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.libraryPresent) std::filesystem::remove(dir / "bin/folioview.dll");
        TResourceCollection_v2 writer(Root(), 1);
        writer.FileNames = c.pages;
        std::vector<int> progress;
        try {
            WriteEbook(writer, [&](int percent) { progress.push_back(percent); });
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.missing), std::string::npos) << e.what();
        }
        // The planned count is the number of pages plus 2, for config.ini and the library.
        ExpectCutAfterRecords(test::ReadFile(Output()), static_cast<std::int32_t>(c.pages.size() + 2), c.written);
        // Progress is reported only for pages already written: one for the page-missing case and
        // none for the library-missing case.
        EXPECT_EQ(progress.size(), c.written.size() > 2 ? c.written.size() - 2 : 0);
        // The library is written back so the next case starts with it in place.
        test::WriteFile(dir / "bin/folioview.dll", Library);
    }
}

TEST_F(ArchiveWriterTest, AnArchivePastTheLimitIsRefusedBeforeItsRecordIsWritten) {
    AddPage("one.htm", std::string(1000, 'x'));
    AddPage("two.htm", std::string(1000, 'y'));
    TResourceCollection_v2 writer(Root(), 0);
    writer.FileNames = {"one.htm", "two.htm"};
    // The limit leaves 1500 bytes after the directory and the library. That is enough for the
    // first 1000-byte page stored at level 0 but not for the second.
    writer.SizeLimit = EntryPosition(4) + Library.size() + 1500;  // room for the library and the first page only
    try {
        WriteEbook(writer);
        FAIL() << "no error";
    } catch (const ArchiveTooLargeError& e) {
        // The message names the entry that did not fit and the 2 GiB limit.
        EXPECT_NE(std::string(e.what()).find("two.htm"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("2 GiB"), std::string::npos) << e.what();
    }
    ExpectCutAfterRecords(test::ReadFile(Output()), 4, {"config.ini", "folioview.dll", "one.htm"});
    // The writer keeps the three records it wrote: config.ini, the library and one.htm.
    EXPECT_EQ(writer.Count(), 3);
}

TEST_F(ArchiveWriterTest, PageNamesLeadingOutsideTheRootAreRefusedBeforeWriting) {
    AddPage("index.htm", "inside");
    test::WriteFile(dir / "secret.txt", "outside");
    TResourceCollection_v2 writer(Root(), 3);
    writer.FileNames = {"index.htm", "..\\secret.txt"};
    // The name that leads outside the root is caught before anything is written.
    EXPECT_THROW(WriteEbook(writer), std::runtime_error);
    // The output holds only Head, not even the archive header.
    EXPECT_EQ(test::ReadFile(Output()), Head);
}

TEST_F(ArchiveWriterTest, EbookWrittenThroughAnOutputFileIsPatched) {
    const std::string head = test::MakePe32();
    AddPage("index.htm", "page");
    TResourceCollection_v2 writer(Root(), 2);
    writer.FileNames = {"index.htm"};
    {
        // The OutputFile is created with mode 0755, which the file must still have after Commit.
        OutputFile out(Output(), 0755);
        out.Stream().Write(head);
        writer.WriteEbookArchive(out.Stream(), LibraryFolder(), {});
        // PatchSizeOfCode updates the field at offset 64 + 28 of the PE32 head from
        // test::MakePe32, based on the size of the finished file.
        EXPECT_TRUE(PatchSizeOfCode(out.Handle()));
        out.Commit();
    }
    const std::string file = test::ReadFile(Output());
    EXPECT_EQ(test::GetInt32(file, 64 + 28), SizeOfCodeFor(file.size()));
    std::string unpatched = file;
    // After the patched field is set back to its old value, the rest of the head must be unchanged
    // from what was written.
    test::PutInt32(unpatched, 64 + 28, test::OldSizeOfCode);
    EXPECT_EQ(unpatched.substr(0, head.size()), head);
    // The archive starts right after the real head, whose length differs from Head, so OpenChecked
    // is called directly here.
    TRes_invoker archive = TRes_invoker::OpenChecked(file.data() + head.size(), file.size() - head.size());
    EXPECT_EQ(ExtractBytes(archive, 2), "page");
    EXPECT_EQ(FileModeOf(Output()), 0755u);
}

}  // namespace
}  // namespace quill::builder
