// Page text of any bytes: counting and replacing agree with the scan done one byte at a time as
// the rule states it, and replacing a text by itself copies.
#include "package/AnsiText.h"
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
    return 0;
}
