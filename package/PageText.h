#pragma once
// Searching and replacing in page text, only outside "<" ... ">".
//
// The scan stands on each byte in turn: ">" clears the in-tag flag, then "<" sets it. Inside a
// tag a byte is copied. Outside, the search text is compared with the bytes from here (ASCII
// letters folded when not case-sensitive); a full match is replaced and skipped whole, without
// its bytes touching the flag; otherwise the byte is copied. Matches never overlap.

#include "package/Streams.h"

#include <string>
#include <string_view>

namespace quill {

int CountOccurrences(std::string_view page, std::string_view search, bool caseSensitive);
inline int CountOccurrences(const MemoryStream& page, std::string_view search, bool caseSensitive) {
    return CountOccurrences(std::string_view(page.Bytes()), search, caseSensitive);
}

// Whether a page holds the search text outside tags (CountOccurrences is not zero), told by its
// first match: before it the scan stands on every byte, so the flag at a place is set by the last
// "<" or ">" up to and including it. Candidates are the places whose first and last bytes could
// be the search's, tested sixteen at a time.
bool OccursOutsideTags(std::string_view page, std::string_view search, bool caseSensitive);

// OccursOutsideTags over a page given piece by piece: it holds back no more than a match cut
// short by a piece's end.
class OccurrenceFinder {
public:
    OccurrenceFinder(std::string search, bool caseSensitive);
    // Takes the next piece; true once the page is known to hold a match (later pieces then change
    // nothing).
    bool Feed(std::string_view piece);
    bool Found() const { return found_; }

private:
    std::string search_;
    bool caseSensitive_;
    bool inTag_ = false;
    bool found_ = false;
    std::string held_;  // the last bytes, fewer than the search's, where a match may begin
};

// Appends the page with every match replaced to dest, at dest's position.
void ReplaceOutsideTags(std::string_view page, Stream& dest, std::string_view search,
                        std::string_view replacement, bool caseSensitive);
inline void ReplaceOutsideTags(const MemoryStream& page, Stream& dest, std::string_view search,
                               std::string_view replacement, bool caseSensitive) {
    ReplaceOutsideTags(std::string_view(page.Bytes()), dest, search, replacement, caseSensitive);
}

}  // namespace quill
