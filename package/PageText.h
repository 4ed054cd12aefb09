#pragma once
// Searching and replacing in page text, only outside "<" ... ">".
//
// The scan stands on each byte in turn: ">" clears the in-tag flag, then "<" sets it. Inside a
// tag a byte is copied. Outside, the search text is compared with the bytes from here (ASCII
// letters folded when not case-sensitive); a full match is replaced and skipped whole, without
// its bytes touching the flag; otherwise the byte is copied. Matches never overlap.

#include "package/Streams.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

int CountOccurrences(std::string_view page, std::string_view search, bool caseSensitive);
inline int CountOccurrences(const MemoryStream& page, std::string_view search, bool caseSensitive) {
    return CountOccurrences(std::string_view(page.Bytes()), search, caseSensitive);
}

// CountOccurrences over a page given piece by piece: it holds back no more than a match cut
// short by a piece's end.
class OccurrenceCounter {
public:
    OccurrenceCounter(std::string search, bool caseSensitive);
    void Feed(std::string_view piece);
    // The page has ended: the count of its matches.
    std::int64_t Finish();

private:
    // Counts the matches the work decides; returns how far that is.
    std::size_t Scan(std::string_view work, bool final);

    std::string search_;
    bool caseSensitive_;
    bool inTag_ = false;
    std::string held_;
    std::int64_t count_ = 0;
};

// Appends the page with every match replaced to dest, at dest's position.
void ReplaceOutsideTags(std::string_view page, Stream& dest, std::string_view search,
                        std::string_view replacement, bool caseSensitive);
inline void ReplaceOutsideTags(const MemoryStream& page, Stream& dest, std::string_view search,
                               std::string_view replacement, bool caseSensitive) {
    ReplaceOutsideTags(std::string_view(page.Bytes()), dest, search, replacement, caseSensitive);
}

}  // namespace quill
