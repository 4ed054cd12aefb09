#include "package/PageText.h"

#include "package/AnsiText.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill {

namespace {

using ByteSet = std::array<char, 3>;  // up to three bytes, repeated to fill

bool InSet(char c, const ByteSet& set) { return c == set[0] || c == set[1] || c == set[2]; }

#if defined(__SSE2__)
// Tests sixteen bytes at a time against the set.
class BlockMatcher {
public:
    explicit BlockMatcher(const ByteSet& set)
        : a_(_mm_set1_epi8(set[0])), b_(_mm_set1_epi8(set[1])), c_(_mm_set1_epi8(set[2])) {}

    // The bit of every byte of the 16 at data that is in the set.
    unsigned Mask(const char* data) const {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, a_), _mm_cmpeq_epi8(block, b_)),
                                          _mm_cmpeq_epi8(block, c_));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }

private:
    __m128i a_, b_, c_;
};
#endif

// The first position in [begin, end) whose byte is in the set; end when there is none.
std::size_t FindFirst(const char* data, std::size_t begin, std::size_t end, const ByteSet& set) {
#if defined(__SSE2__)
    const BlockMatcher matcher(set);
    for (; begin + 16 <= end; begin += 16)
        if (const unsigned mask = matcher.Mask(data + begin)) return begin + static_cast<std::size_t>(__builtin_ctz(mask));
#endif
    for (; begin < end; ++begin)
        if (InSet(data[begin], set)) return begin;
    return end;
}

// The last position in [begin, end) whose byte is in the set; end when there is none.
std::size_t FindLast(const char* data, std::size_t begin, std::size_t end, const ByteSet& set) {
    std::size_t p = end;
#if defined(__SSE2__)
    const BlockMatcher matcher(set);
    for (; p >= begin + 16; p -= 16)
        if (const unsigned mask = matcher.Mask(data + p - 16))
            return p - 16 + static_cast<std::size_t>(31 - __builtin_clz(mask));
#endif
    while (p > begin)
        if (InSet(data[--p], set)) return p;
    return end;
}

constexpr ByteSet TagBrackets = {'<', '>', '>'};

// Walks the page once and reports copied runs and matches to the sink.
//
// Only a byte equal to the search's first byte (in either letter case when case does not
// count) can start a match. The scan jumps from one such candidate to the next; the flag at a
// candidate is set by the last "<" or ">" up to and including it, or, when there is none since
// the last place the scan stood, stays as it was there. Behind a match the flag is clear.
class OutsideTagScan {
public:
    OutsideTagScan(std::string_view search, bool caseSensitive) : search_(search), caseSensitive_(caseSensitive) {
        const char first = search_.front();  // the search is never empty here
        const char lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first + ('a' - 'A')) : first;
        firstBytes_ = caseSensitive ? ByteSet{first, first, first} : ByteSet{first, UpperAscii(first), lower};
    }

    // copy(begin, length) for bytes kept, match() for each match. The search is not empty.
    // inTag is the flag before the page's first byte, and after the decided bytes on return.
    // Unless final, a match that the page's end cuts short is left undecided: the scan stops
    // before it and returns its position, for the next piece to decide. Else returns the size.
    template <class Copy, class Match>
    std::size_t Run(std::string_view page, bool& inTag, bool final, Copy&& copy, Match&& match) const {
        const char* data = page.data();
        const std::size_t n = page.size();
        std::size_t p = 0;  // the scan stands here; inTag is the flag before this byte
        while (p < n) {
            const std::size_t candidate = FindFirst(data, p, n, firstBytes_);
            if (candidate == n) break;
            const std::size_t bracket = FindLast(data, p, candidate, TagBrackets);
            if (bracket != candidate) inTag = data[bracket] == '<';
            const bool inTagHere = data[candidate] == '<' || (data[candidate] != '>' && inTag);
            if (!final && !inTagHere && n - candidate < search_.size() && StartsMatch(page.substr(candidate))) {
                copy(p, candidate - p);
                return candidate;
            }
            inTag = inTagHere;
            if (!inTag && MatchesAt(page, candidate)) {
                copy(p, candidate - p);
                match();
                p = candidate + search_.size();
            } else {
                copy(p, candidate + 1 - p);
                p = candidate + 1;
            }
        }
        if (p < n) {
            const std::size_t bracket = FindLast(data, p, n, TagBrackets);
            if (bracket != n) inTag = data[bracket] == '<';
            copy(p, n - p);
        }
        return n;
    }

private:
    bool MatchesAt(std::string_view page, std::size_t p) const {
        return page.size() - p >= search_.size() && StartsMatch(page.substr(p, search_.size()));
    }

    // Whether the bytes are the search's first ones.
    bool StartsMatch(std::string_view bytes) const {
        if (caseSensitive_) return std::memcmp(bytes.data(), search_.data(), bytes.size()) == 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (UpperAscii(bytes[i]) != UpperAscii(search_[i])) return false;
        return true;
    }

    std::string_view search_;
    bool caseSensitive_;
    ByteSet firstBytes_{};  // the bytes a match can begin with
};

}  // namespace

int CountOccurrences(std::string_view page, std::string_view search, bool caseSensitive) {
    if (search.empty()) return 0;
    int count = 0;
    bool inTag = false;
    OutsideTagScan(search, caseSensitive).Run(page, inTag, true, [](std::size_t, std::size_t) {}, [&] { ++count; });
    return count;
}

void ReplaceOutsideTags(std::string_view page, Stream& dest, std::string_view search,
                        std::string_view replacement, bool caseSensitive) {
    if (search.empty()) {
        dest.Write(page);
        return;
    }
    std::string out;
    out.reserve(page.size() + page.size() / 8);
    bool inTag = false;
    OutsideTagScan(search, caseSensitive)
        .Run(page, inTag, true, [&](std::size_t begin, std::size_t length) { out.append(page.data() + begin, length); },
             [&] { out.append(replacement); });
    dest.Write(out);
}

OccurrenceCounter::OccurrenceCounter(std::string search, bool caseSensitive)
    : search_(std::move(search)), caseSensitive_(caseSensitive) {}

void OccurrenceCounter::Feed(std::string_view piece) {
    if (search_.empty()) return;
    std::string_view work = piece;
    if (!held_.empty()) {
        held_.append(piece);
        work = held_;
    }
    held_ = std::string(work.substr(Scan(work, false)));
}

std::int64_t OccurrenceCounter::Finish() {
    if (!held_.empty()) Scan(held_, true);
    held_.clear();
    return count_;
}

std::size_t OccurrenceCounter::Scan(std::string_view work, bool final) {
    const auto ignore = [](std::size_t, std::size_t) {};
    return OutsideTagScan(search_, caseSensitive_).Run(work, inTag_, final, ignore, [this] { ++count_; });
}

}  // namespace quill
