#include "package/Inflater.h"
#include "package/Streams.h"
#include "package/ZStreams.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quill;
using quill::test::Deflate;

namespace {

// What DecompressStream makes of the stream: its bytes, or its error's text.
std::string WholeResult(const std::string& stream) {
    try {
        MemoryStream source(stream), dest;
        DecompressStream(source, dest);
        return dest.Bytes();
    } catch (const ZlibError& error) {
        return std::string("error: ") + error.what();
    }
}

// The same, read through the inflater in pieces of the given size.
std::string PiecewiseResult(const std::string& stream, std::size_t piece) {
    std::string out;
    try {
        Inflater inflater(stream.data(), stream.size());
        std::string buffer(piece, '\0');
        while (std::size_t n = inflater.Read(buffer.data(), piece)) out.append(buffer, 0, n);
        return out;
    } catch (const ZlibError& error) {
        return std::string("error: ") + error.what();
    }
}

std::string PageOf(std::size_t bytes) {
    std::string page;
    for (int i = 0; page.size() < bytes; ++i) page += "<p>line " + std::to_string(i * 7919 % 1000) + " of the page</p>\n";
    page.resize(bytes);
    return page;
}

}  // namespace

// The inflater's first read may take a whole small stream at once; every way of reading gives
// what DecompressStream gives, bytes and errors alike.
TEST(Inflater, EveryPieceSizeGivesWhatTheWholeInflationGives) {
    const std::string small = Deflate(PageOf(3000));
    const std::string large = Deflate(PageOf(300000));
    std::string badChecksum = small;
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    std::string flipped = large;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    const std::string streams[] = {
        small,
        large,
        Deflate(""),
        small + "bytes after the stream's end",
        small.substr(0, small.size() - 1),
        large.substr(0, large.size() / 2),
        badChecksum,
        flipped,
        "not a zlib stream at all",
        "",
    };
    for (const std::string& stream : streams) {
        const std::string expected = WholeResult(stream);
        for (std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{65536}, std::size_t{1} << 20})
            EXPECT_EQ(PiecewiseResult(stream, piece), expected) << stream.size() << " bytes in pieces of " << piece;
    }
}

// A stream of exactly the limit inflates whole; one byte more is refused with a clear error,
// however the reads are cut and whether the faster decoder or zlib does the work.
TEST(Inflater, RefusesAStreamPastItsLimit) {
    for (std::size_t size : {std::size_t{3000}, std::size_t{300000}}) {
        const std::string stream = Deflate(PageOf(size));
        for (std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::to_string(size) + " bytes in pieces of " + std::to_string(piece));
            const auto inflateWithLimit = [&](std::uint64_t limit) {
                Inflater inflater(stream.data(), stream.size(), limit);
                std::string buffer(piece, '\0');
                std::uint64_t total = 0;
                while (std::size_t n = inflater.Read(buffer.data(), piece)) total += n;
                return total;
            };
            EXPECT_EQ(inflateWithLimit(size), size);
            EXPECT_THROW(
                try { inflateWithLimit(size - 1); } catch (const InflateLimitError& error) {
                    EXPECT_EQ(std::string(error.what()), "The page inflates to more than " + std::to_string(size - 1) + " bytes.");
                    throw;
                },
                InflateLimitError);
        }
    }
    EXPECT_STREQ(InflateLimitError(std::uint64_t{256} << 20).what(), "The page inflates to more than 256 MiB.");
}
