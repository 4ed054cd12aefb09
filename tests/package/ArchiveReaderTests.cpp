/*
 * Tests the zlib helpers and the TRes_invoker archive reader. The helpers cover round trips
 * through MemoryStream positions, mapping level texts to zlib levels, and the errors zlib raises
 * on damaged or oversized streams. The reader cases cover listing and extracting entries in
 * directory order, joining config.ini settings under a size bound, cutting stored names at 255
 * bytes, and the range checks OpenChecked makes before anything is read. Archives come from
 * BuildArchive and BuildRawArchive in the test support, and each case works only through the
 * public calls.
 */
#include "package/ArchiveFormat.h"
#include "package/ResInvoker.h"
#include "package/ZStreams.h"
#include "support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace quill;
using quill::test::BuildArchive;
using quill::test::BuildRawArchive;
using quill::test::Deflate;
using quill::test::DeflateBomb;
using quill::test::ExtractBytes;

namespace {

// Compresses all of bytes into an empty stream and returns what was written; level is an index
// from 0 to 3 into LevelTexts, not a zlib level.
std::string Compress(const std::string& bytes, std::uint8_t level) {
    MemoryStream source(bytes), dest;
    CompressStream(source, dest, level);
    return dest.Bytes();
}

// Inflates a whole zlib stream from position 0; ZlibError and StreamLimitError pass through to the
// callers, which the error tests rely on.
std::string Inflate(const std::string& stream) {
    MemoryStream source(stream), dest;
    DecompressStream(source, dest);
    return dest.Bytes();
}

}  // namespace

// About 5000 lines of page text is large enough that stored blocks at index 0 outgrow the input,
// while index 3 brings it below a quarter of its size.
TEST(CompressStream, RoundTripsAtEveryLevelAndStoresTheLevelInTheHeader) {
    std::string page;
    for (int i = 0; i < 5000; ++i) page += "<p>Line " + std::to_string(i) + " of a page</p>\n";
    // zlib's FLEVEL bits (top two of the second byte) for levels 0, 1, 6, 9.
    const int expectedFlevel[] = {0, 0, 2, 3};
    for (std::uint8_t level = 0; level < 4; ++level) {
        SCOPED_TRACE(LevelTexts[level]);
        std::string stream = Compress(page, level);
        // 0x78 is deflate with a 32 KiB window, the same at every level; only the FLEVEL bits
        // differ.
        EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78);
        EXPECT_EQ(static_cast<unsigned char>(stream[1]) >> 6, expectedFlevel[level]);
        EXPECT_EQ(Inflate(stream), page);
    }
    // Stored blocks add their own headers plus the zlib header and checksum, so no compression
    // makes the page larger.
    EXPECT_GT(Compress(page, 0).size(), page.size());
    EXPECT_LT(Compress(page, 3).size(), page.size() / 4);
}

// Only the bytes from the source position on are read, and the output starts at the dest position,
// so "skip" is never compressed and "head" stays in front.
TEST(CompressStream, CompressesFromTheSourcePositionAndAppendsAtTheDestPosition) {
    MemoryStream source(std::string("skipKEEP")), dest(std::string("head"));
    source.Seek(4);
    dest.Seek(4);
    CompressStream(source, dest, 3);
    EXPECT_EQ(dest.Bytes().substr(0, 4), "head");
    EXPECT_EQ(Inflate(dest.Bytes().substr(4)), "KEEP");
}

// Even empty input yields a header, an empty final block and the Adler-32 trailer: a few bytes
// that inflate to nothing.
TEST(CompressStream, EmptySourceGivesAShortValidStream) {
    std::string stream = Compress("", 3);
    EXPECT_GT(stream.size(), 0u);
    EXPECT_LT(stream.size(), 16u);
    EXPECT_EQ(Inflate(stream), "");
}

// Matching is byte for byte: a change of case, a trailing blank, empty text or an unknown name all
// fall back to index 3.
TEST(LevelIndex, TextToIndexIsExactAndDefaultsToBest) {
    const std::pair<std::string, int> cases[] = {
        {"No compression", 0},     {"Fastest compression", 1}, {"Default compression", 2},
        {"Best compression", 3},   {"no compression", 3},      {"No compression ", 3},
        {"", 3},                   {"None", 3},
    };
    for (const auto& [text, index] : cases) EXPECT_EQ(LevelIndexFromText(text), index) << text;
    // Index 2 maps to Z_DEFAULT_COMPRESSION rather than a fixed number, so zlib picks the level.
    EXPECT_EQ(ZlibLevelOf(0), 0);
    EXPECT_EQ(ZlibLevelOf(1), 1);
    EXPECT_EQ(ZlibLevelOf(2), Z_DEFAULT_COMPRESSION);
    EXPECT_EQ(ZlibLevelOf(3), 9);
}

// Names are returned exactly as stored, backslash included, and index n is the nth entry given to
// BuildArchive.
TEST(TResInvoker, ListsAndExtractsEntriesInDirectoryOrder) {
    std::string archive = BuildArchive({{"config.ini", "[params]\r\n"}, {"folioview.dll", "LIB"},
                                        {"index.htm", "<html>home</html>"}, {"images\\logo.gif", "GIF89a"}});
    TRes_invoker invoker(archive.data());
    ASSERT_EQ(invoker.EntryCount(), 4);
    EXPECT_EQ(EntryName(invoker.GetEntry(3)), "images\\logo.gif");
    EXPECT_EQ(ExtractBytes(invoker, 2), "<html>home</html>");
    EXPECT_EQ(ExtractBytes(invoker, 3), "GIF89a");
}

// ExtractEntry writes at the stream's current position, so a second extraction follows the first
// instead of overwriting it.
TEST(TResInvoker, ExtractionAppendsAtTheStreamsPosition) {
    std::string archive = BuildArchive({{"a.htm", "one"}});
    TRes_invoker invoker(archive.data());
    MemoryStream out;
    invoker.ExtractEntry(0, out);
    invoker.ExtractEntry(0, out);
    EXPECT_EQ(out.Bytes(), "oneone");
}

// Shifting by one byte puts every 32-bit field on an odd address, so the reader must not depend on
// aligned loads.
TEST(TResInvoker, ReadsAnArchiveAtAnOddAddress) {
    std::string archive = BuildArchive({{"page.htm", "odd"}});
    std::string shifted = "x" + archive;
    TRes_invoker invoker(shifted.data() + 1);
    EXPECT_EQ(invoker.EntryCount(), 1);
    EXPECT_EQ(ExtractBytes(invoker, 0), "odd");
}

// Only names equal to config.ini byte for byte count; their texts are joined in directory order,
// and an archive with no entries yields an empty text.
TEST(TResInvoker, SettingsTextJoinsEveryExactConfigEntry) {
    std::string archive = BuildArchive({{"config.ini", "[a]\r\n"}, {"Config.ini", "[wrong case]\r\n"},
                                        {"config.ini ", "[trailing blank]\r\n"}, {"config.ini", "[b]\r\n"}});
    EXPECT_EQ(TRes_invoker(archive.data()).ExtractSettingsText().Bytes(), "[a]\r\n[b]\r\n");
    std::string empty = BuildArchive({});
    EXPECT_EQ(TRes_invoker(empty.data()).EntryCount(), 0);
    EXPECT_EQ(TRes_invoker(empty.data()).ExtractSettingsText().Size(), 0u);
}

// The bound holds for every settings entry together: two entries of 7 bytes fit 14, not 13.
TEST(TResInvoker, SettingsTextPastItsBoundIsAClearError) {
    // Each settings text is 7 bytes. The 64-byte page between them is not counted toward the
    // bound.
    const std::string archive = BuildArchive({{"config.ini", "[a]\r\n\r\n"}, {"page.htm", std::string(64, 'x')},
                                              {"config.ini", "[b]\r\n\r\n"}});
    const TRes_invoker invoker(archive.data());
    EXPECT_EQ(invoker.ExtractSettingsText(14).Bytes(), "[a]\r\n\r\n[b]\r\n\r\n");
    try {
        // A bound of 13 holds the first 7 bytes, but the second entry would bring the total to 14.
        invoker.ExtractSettingsText(13);
        FAIL() << "no error";
    } catch (const SettingsTooLargeError& e) {
        EXPECT_STREQ(e.what(), "The settings \"config.ini\" inflate to more than 13 bytes, the most they may hold.");
    }
    // A raw entry that inflates one byte past MaxSettingsTextSize checks the default bound, which
    // the message states in MiB.
    const std::string bomb = BuildRawArchive({{"config.ini", DeflateBomb(MaxSettingsTextSize + 1)}});
    try {
        TRes_invoker(bomb.data()).ExtractSettingsText();
        FAIL() << "no error";
    } catch (const SettingsTooLargeError& e) {
        EXPECT_STREQ(e.what(), "The settings \"config.ini\" inflate to more than 256 MiB, the most they may hold.");
    }
}

TEST(TResInvoker, UnusedNameBytesDoNotMatter) {
    std::string a = BuildArchive({{"p.htm", "x"}});
    std::string b = a;
    // The offset skips the header, the name's length byte, the five bytes of "p.htm" and ten more,
    // so it lands inside the name field but past the name.
    b[HeaderSize + 1 + 5 + 10] = 'Z';  // beyond the name's length
    EXPECT_EQ(EntryName(TRes_invoker(a.data()).GetEntry(0)), EntryName(TRes_invoker(b.data()).GetEntry(0)));
}

// SetEntryName keeps at most 255 bytes. Example: 254 'b' plus the two-byte é would need 256 bytes,
// so é is dropped and 254 bytes remain. Bytes that do not form UTF-8 are cut at exactly 255.
TEST(EntryName, LongNamesAreCutAt255BytesWithoutSplittingACharacter) {
    const std::string bad(1, '\xB0');  // a continuation byte with no lead
    const std::pair<std::string, std::string> cases[] = {
        {std::string(300, 'a'), std::string(255, 'a')},
        // A character that would straddle the cut is left out whole.
        {std::string(254, 'b') + "\xC3\xA9" + "tail", std::string(254, 'b')},
        {std::string(252, 'b') + "\xF0\x9F\x93\x96" + "tail", std::string(252, 'b')},
        {std::string(253, 'c') + "\xC3\xA9", std::string(253, 'c') + "\xC3\xA9"},
        {std::string(251, 'c') + "\xF0\x9F\x93\x96" + "tail", std::string(251, 'c') + "\xF0\x9F\x93\x96"},
        // Bytes that are not UTF-8 are cut at 255: no stepping back past a lead byte, never empty.
        {std::string(10, 'a') + std::string(290, '\xB0'), std::string(10, 'a') + std::string(245, '\xB0')},
        {std::string(300, '\x80'), std::string(255, '\x80')},
        {std::string(254, 'd') + "\xC3\xA9\xA9", std::string(254, 'd')},
        {std::string(253, 'e') + "\xC3\xA9" + bad + bad, std::string(253, 'e') + "\xC3\xA9"},
    };
    for (const auto& [name, stored] : cases) {
        // Value-initialising zero-fills the name field, so only what SetEntryName writes is
        // compared.
        TResEntry entry{};
        SetEntryName(entry, name);
        EXPECT_EQ(EntryName(entry), stored) << name.size() << " bytes";
    }
}

// Damaged input must end with an error, never hang or read outside.
TEST(DecompressStream, DamagedStreamsRaiseZlibsMessage) {
    // The text is long enough that the deflate data has bytes to damage beyond the two-byte
    // header.
    const std::string good = Deflate("some page text that is long enough to matter, some page text");
    std::string flipped = good;
    // Flipping bits inside the deflate data has no fixed zlib message, so this stream is checked
    // only for the error type, after the loop.
    flipped[4] = static_cast<char>(flipped[4] ^ 0x55);
    std::string badChecksum = good;
    // Changing the last byte breaks the Adler-32 trailer, which zlib reports as a data error once
    // the data inflates.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    std::string presetDictionary = good;
    // 0x20 in the second header byte is FDICT, the preset dictionary flag.
    presetDictionary[1] = static_cast<char>(presetDictionary[1] | 0x20);
    // Keep the header check (a multiple of 31) valid with the FDICT bit set.
    {
        auto cmf = static_cast<unsigned char>(presetDictionary[0]);
        // Keeps the level and FDICT bits, clears FCHECK, then adds what makes CMF*256+FLG a
        // multiple of 31. For example, CMF 0x78 with flags 0xA0 gives 30880, remainder 4, so 27 is
        // added to make 0xBB.
        auto flg = static_cast<unsigned char>(presetDictionary[1]) & 0xE0;
        flg += 31 - ((cmf * 256 + flg) % 31);
        presetDictionary[1] = static_cast<char>(flg);
    }

    // A stream that is empty or cut short ends before its data does, which zlib reports as "buffer
    // error". Bytes that are not zlib and a bad checksum give "data error", and a set FDICT gives
    // "need dictionary".
    const std::pair<std::string, std::string> cases[] = {
        {"", "buffer error"},
        {good.substr(0, good.size() / 2), "buffer error"},
        {good.substr(0, good.size() - 1), "buffer error"},
        {"not a zlib stream at all", "data error"},
        {badChecksum, "data error"},
        {presetDictionary, "need dictionary"},
    };
    for (const auto& [stream, message] : cases) {
        try {
            Inflate(stream);
            ADD_FAILURE() << "no error for a stream of " << stream.size() << " bytes";
        } catch (const ZlibError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    EXPECT_THROW(Inflate(flipped), ZlibError);
}

TEST(DecompressStream, StopsAtTheStreamEndWhenMoreBytesFollow) {
    // Inflation stops at the end of the deflate stream and ignores whatever bytes follow it.
    EXPECT_EQ(Inflate(Deflate("page") + "trailing garbage"), "page");
}

TEST(DecompressStream, IntoALimitedStreamStopsBeforeTheLimit) {
    // The bomb inflates to 1 MiB of zero bytes. A limit of exactly 1 MiB succeeds, while one byte
    // less or zero throws StreamLimitError. In every case nothing past the limit reaches the inner
    // stream.
    const std::string bomb = test::DeflateBomb(1 << 20);
    for (const std::uint64_t limit : {std::uint64_t{1} << 20, (std::uint64_t{1} << 20) - 1, std::uint64_t{0}}) {
        MemoryStream source(bomb), inflated;
        LimitedStream bounded(inflated, limit);
        if (limit >= std::uint64_t{1} << 20) {
            DecompressStream(source, bounded);
        } else {
            EXPECT_THROW(DecompressStream(source, bounded), StreamLimitError) << limit;
        }
        EXPECT_LE(inflated.Size(), limit);
        EXPECT_EQ(inflated.Bytes().find_first_not_of('\0'), std::string::npos);
    }
}

TEST(TResInvoker, AnEntryOfSizeZeroRaisesAndKeepsWhatWasWritten) {
    // An entry with no bytes is not a valid zlib stream, so extraction throws and the output's
    // existing "kept" stays as it was.
    std::string archive = BuildRawArchive({{"empty.htm", ""}});
    TRes_invoker invoker(archive.data());
    MemoryStream out(std::string("kept"));
    out.Seek(4);
    EXPECT_THROW(invoker.ExtractEntry(0, out), ZlibError);
    EXPECT_EQ(out.Bytes(), "kept");
}

// Each case changes one thing in a valid two-entry archive, or cuts its length, and OpenChecked
// must raise ArchiveError before reading out of range.
TEST(TResInvoker, OpenCheckedRefusesAnythingOutsideTheBytes) {
    std::string good = BuildArchive({{"config.ini", "[p]"}, {"a.htm", "aaa"}});
    EXPECT_NO_THROW(TRes_invoker::OpenChecked(good.data(), good.size()));

    // The entry count is the 32-bit field at byte 16, after the length byte and 15 signature
    // characters.
    auto withCount = [&](std::int32_t count) {
        std::string a = good;
        std::memcpy(a.data() + 16, &count, 4);
        return a;
    };
    // Within an entry, the offset lies at 256 and the size at 260, after the length byte and the
    // 255-byte name field.
    auto withEntryField = [&](int entry, std::size_t field, std::int32_t value) {
        std::string a = good;
        std::memcpy(a.data() + EntryPosition(entry) + field, &value, 4);
        return a;
    };
    std::string badSignature = good;
    badSignature[3] = 'X';
    // Offset 0x7FFFFFF0 plus entry 1's size passes the signed 32-bit range, and size 0x7FFFFFFF
    // reaches past the end of the bytes given.
    const struct {
        const char* what;
        std::string bytes;
        std::size_t length;
    } cases[] = {
        {"cut inside the header", good, 10},
        {"cut inside the directory", good, HeaderSize + EntrySize + 5},
        {"cut inside the data", good, good.size() - 1},
        {"signature missing", badSignature, badSignature.size()},
        {"negative count", withCount(-1), good.size()},
        {"huge count", withCount(0x7FFFFFFF), good.size()},
        {"negative offset", withEntryField(1, 256, -5), good.size()},
        {"negative size", withEntryField(1, 260, -1), good.size()},
        {"offset plus size wraps", withEntryField(1, 256, 0x7FFFFFF0), good.size()},
        {"size past the end", withEntryField(0, 260, 0x7FFFFFFF), good.size()},
    };
    for (const auto& c : cases) EXPECT_THROW(TRes_invoker::OpenChecked(c.bytes.data(), c.length), ArchiveError) << c.what;
    // A null pointer with length 0 is refused as well.
    EXPECT_THROW(TRes_invoker::OpenChecked(nullptr, 0), ArchiveError);
}
