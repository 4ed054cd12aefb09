// Page text of any bytes: counting and replacing agree with the scan done one byte at a time as
// the rule states it, and replacing a text by itself copies. Given in pieces, counting finds
// what it finds in the whole page, and the HTML highlighter marks what it marks in the whole page,
// holding back no more than a match and a reference; marking a text with itself copies.
#include "package/AnsiText.h"
#include "package/HtmlHighlighter.h"
#include "package/PageText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The outside-tag scan, byte by byte: ">" clears the flag, then "<" sets it; outside a tag a
// full match is replaced and skipped whole.
std::string ScanByByte(std::string_view page, std::string_view search, std::string_view replacement,
                       bool caseSensitive, int& count) {
    std::string out;
    count = 0;
    bool inTag = false;
    std::size_t p = 0;
    while (p < page.size()) {
        const char c = page[p];
        if (c == '>') inTag = false;
        if (c == '<') inTag = true;
        bool match = !inTag && !search.empty() && page.size() - p >= search.size();
        for (std::size_t i = 0; match && i < search.size(); ++i)
            match = caseSensitive ? page[p + i] == search[i]
                                  : quill::UpperAscii(page[p + i]) == quill::UpperAscii(search[i]);
        if (match) {
            out += replacement;
            ++count;
            p += search.size();
        } else {
            out += c;
            ++p;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool caseSensitive = data[0] & 1;
    const std::size_t searchLength = std::min<std::size_t>(data[1] % 8, size - 2);
    const std::string search(reinterpret_cast<const char*>(data + 2), searchLength);
    const std::string page(reinterpret_cast<const char*>(data + 2 + searchLength), size - 2 - searchLength);

    const int count = quill::CountOccurrences(std::string_view(page), search, caseSensitive);
    quill::MemoryStream longer;
    quill::ReplaceOutsideTags(std::string_view(page), longer, search, search + "#", caseSensitive);
    int expectedCount = 0;
    const std::string expected = ScanByByte(page, search, search + "#", caseSensitive, expectedCount);
    if (count != expectedCount || longer.Bytes() != expected) std::abort();
    if (caseSensitive) {
        quill::MemoryStream same;
        quill::ReplaceOutsideTags(std::string_view(page), same, search, search, true);
        if (same.Bytes() != page) std::abort();
    }

    // The piece size comes from the flags byte: 1 to 64 bytes.
    const std::size_t piece = 1 + (data[0] >> 2) % 64;
    if (quill::OccursOutsideTags(page, search, caseSensitive) != (count != 0)) std::abort();
    quill::OccurrenceFinder finder(search, caseSensitive);
    for (std::size_t at = 0; at < page.size(); at += piece) finder.Feed(std::string_view(page).substr(at, piece));
    if (finder.Found() != (count != 0)) std::abort();

    const auto mark = [&](std::size_t pieceSize, const std::string& replacement) {
        quill::HtmlHighlighter highlighter(search, replacement, caseSensitive);
        std::string out;
        std::size_t fed = 0;
        for (std::size_t at = 0; at < page.size(); at += pieceSize) {
            const std::string_view part = std::string_view(page).substr(at, pieceSize);
            highlighter.Feed(part, out);
            fed += part.size();
            // Without marks (the replacement as long as a match) the held bytes are what is missing.
            if (replacement.size() == search.size() && fed - out.size() > search.size() + 34) std::abort();
        }
        highlighter.Finish(out);
        return out;
    };
    const std::string whole = mark(page.size() + 1, "#" + search);
    if (mark(piece, "#" + search) != whole) std::abort();
    const std::string same = mark(piece, search);
    if (same.size() != page.size() || (caseSensitive && same != page)) std::abort();
    return 0;
}
