/*
 * Runs the built stub as an ebook: each test appends an archive to the stub's bytes, writes the
 * result as an executable in a temporary directory and checks the process's exit code, output and
 * signal. A fake viewer library packed as the "folioview.dll" entry prints what the stub handed
 * it, so a good ebook is judged by that line and a damaged one by the message the stub writes to
 * standard error.
 */
#include "package/ArchiveFormat.h"
#include "support/ProcessRunner.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::test;

namespace {

const std::string StubPath = std::string(QUILL_BIN_DIR) + "/foliostub.exe";

std::string Signature() { return std::string(reinterpret_cast<const char*>(ArchiveSignature), ArchiveSignatureSize); }

// An ebook is the stub's own bytes followed by an archive of the given entries.
std::string MakeEbook(const std::vector<std::pair<std::string, std::string>>& entries) {
    return ReadFile(StubPath) + BuildArchive(entries);
}

ProcessResult RunEbook(const TempDir& dir, const std::string& bytes, std::vector<std::string> env = {}) {
    std::string path = dir / "book.exe";
    WriteFile(path, bytes);
    // Owner read, write and execute, so the file can be run.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return RunProcess({path}, env);
}

}  // namespace

TEST(Stub, HoldsTheArchiveSignatureExactlyOnce) {
    // Counted in the stub alone, before any archive is appended.
    EXPECT_EQ(CountOccurrencesOf(ReadFile(StubPath), Signature()), 1u);
}

TEST(Stub, LoadsTheViewerLibraryFromTheArchiveAndHandsTheArchiveOver) {
    TempDir dir;
    ProcessResult r = RunEbook(dir, MakeEbook({{"config.ini", "[params]\r\n"},
                                               {"folioview.dll", ReadFile(FAKE_VIEWER_PATH)},
                                               {"index.htm", "<html></html>"}}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Three entries, the last named index.htm, and a window of 0.
    EXPECT_EQ(r.out, "entries=3 last=index.htm window=0\n");
}

TEST(Stub, RefusesDamagedEbooksWithAClearMessage) {
    TempDir dir;
    const std::string library = ReadFile(FAKE_VIEWER_PATH);
    const std::string good = MakeEbook({{"config.ini", ""}, {"folioview.dll", library}});
    const std::string stub = ReadFile(StubPath);
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"bare stub", stub, "holds no archive"},
        {"cut short", good.substr(0, good.size() - 1), "damaged or cut short"},
        {"cut inside the directory", good.substr(0, stub.size() + 100), "damaged or cut short"},
        {"no library entry", MakeEbook({{"config.ini", ""}, {"index.htm", "x"}}), "carries no viewer library"},
        {"library not a program", MakeEbook({{"config.ini", ""}, {"folioview.dll", "not elf"}}),
         "the viewer library inside this ebook is damaged: the file is shorter than an ELF header"},
        {"library stream damaged",
         stub + BuildRawArchive({{"config.ini", Deflate("")}, {"folioview.dll", "garbage"}}), "damaged"},
        // A valid zlib stream of a library cut short: the loader would fault on its segments.
        {"library cut short",
         MakeEbook({{"config.ini", ""}, {"folioview.dll", library.substr(0, ElfLoadedLength(library) / 2)}}),
         "the viewer library inside this ebook is damaged: a segment reaches past the end of the file"},
        {"library header only", MakeEbook({{"config.ini", ""}, {"folioview.dll", library.substr(0, 64)}}),
         "the viewer library inside this ebook is damaged: the program headers reach past the end of the file"},
        {"library inflating past its limit",
         stub + BuildRawArchive(
                    {{"config.ini", Deflate("")}, {"folioview.dll", DeflateBomb(MaxInflatedEntrySize + 1)}}),
         "the viewer library inside this ebook inflates to more than 256 MiB"},
    };
    // The same directory serves every case; each run overwrites book.exe.
    for (const auto& c : cases) {
        ProcessResult r = RunEbook(dir, c.bytes);
        // Each damaged ebook must end with code 1 and its message, not be ended by a signal.
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.signal, 0) << c.what;
    }
}

TEST(Stub, AnErrorLeavingShowEbookEndsTheProgramWithItsMessage) {
    TempDir dir;
    // The variable makes the fake library throw from ShowEbook; the stub must catch it and print
    // its message after its own prefix.
    ProcessResult r = RunEbook(dir, MakeEbook({{"config.ini", ""}, {"folioview.dll", ReadFile(FAKE_VIEWER_PATH)}}),
                               {"FAKE_VIEWER_THROW=1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the ebook cannot be shown: the server cannot start"), std::string::npos) << r.err;
}
