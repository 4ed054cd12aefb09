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

// Whether the search's bytes stand at at (ASCII letters folded unless case counts).
bool SearchAt(const char* at, std::string_view search, bool caseSensitive) {
    if (caseSensitive) return std::memcmp(at, search.data(), search.size()) == 0;
    for (std::size_t i = 0; i < search.size(); ++i)
        if (UpperAscii(at[i]) != UpperAscii(search[i])) return false;
    return true;
}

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
    template <class Copy, class Match>
    void Run(std::string_view page, Copy&& copy, Match&& match) const {
        const char* data = page.data();
        const std::size_t n = page.size();
        bool inTag = false;
        std::size_t p = 0;  // the scan stands here; inTag is the flag before this byte
        while (p < n) {
            const std::size_t candidate = FindFirst(data, p, n, firstBytes_);
            if (candidate == n) break;
            const std::size_t bracket = FindLast(data, p, candidate, TagBrackets);
            if (bracket != candidate) inTag = data[bracket] == '<';
            inTag = data[candidate] == '<' || (data[candidate] != '>' && inTag);
            if (!inTag && MatchesAt(page, candidate)) {
                copy(p, candidate - p);
                match();
                p = candidate + search_.size();
            } else {
                copy(p, candidate + 1 - p);
                p = candidate + 1;
            }
        }
        if (p < n) copy(p, n - p);
    }

private:
    bool MatchesAt(std::string_view page, std::size_t p) const {
        return page.size() - p >= search_.size() && SearchAt(page.data() + p, search_, caseSensitive_);
    }

    std::string_view search_;
    bool caseSensitive_;
    ByteSet firstBytes_{};  // the bytes a match can begin with
};

// The byte values one place of the search accepts: a byte b is one of them when (b | fold) equals
// value. A letter whose case does not count folds to small letters; any other byte is itself.
struct BytePattern {
    explicit BytePattern(char c, bool caseSensitive) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        fold = !caseSensitive && letter ? 0x20 : 0;
        value = static_cast<char>(c | fold);
    }
    bool Accepts(char b) const { return static_cast<char>(b | fold) == value; }
    char fold;
    char value;
};

// The places where the search matches, found by their first and last bytes.
class MatchPlaces {
public:
    MatchPlaces(std::string_view search, bool caseSensitive)
        : search_(search),
          caseSensitive_(caseSensitive),
          first_(search.front(), caseSensitive),
          last_(search.back(), caseSensitive) {}

    // The first place in [from, starts) where the search matches; starts when there is none. The
    // search must fit behind every place: starts + size - 1 <= bytes.size().
    std::size_t Next(std::string_view bytes, std::size_t from, std::size_t starts) const {
        const char* data = bytes.data();
        const std::size_t lastAt = search_.size() - 1;
        std::size_t p = from;
#if defined(__SSE2__)
        const __m128i firstFold = _mm_set1_epi8(first_.fold), firstValue = _mm_set1_epi8(first_.value);
        const __m128i lastFold = _mm_set1_epi8(last_.fold), lastValue = _mm_set1_epi8(last_.value);
        for (; p + 16 <= starts; p += 16) {
            const __m128i firstBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
            const __m128i lastBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + lastAt));
            const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(firstBytes, firstFold), firstValue),
                                               _mm_cmpeq_epi8(_mm_or_si128(lastBytes, lastFold), lastValue));
            for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
                const std::size_t place = p + static_cast<std::size_t>(__builtin_ctz(mask));
                if (Matches(data + place)) return place;
            }
        }
#endif
        for (; p < starts; ++p)
            if (first_.Accepts(data[p]) && last_.Accepts(data[p + lastAt]) && Matches(data + p)) return p;
        return starts;
    }

private:
    bool Matches(const char* at) const { return SearchAt(at, search_, caseSensitive_); }

    std::string_view search_;
    bool caseSensitive_;
    BytePattern first_;
    BytePattern last_;
};

// Decides the places [0, starts) of the bytes, whose matches all end within them: true at the
// first match outside tags. inTag is the flag before the bytes, and on return after those places.
bool FindOutsideTags(std::string_view bytes, std::size_t starts, std::string_view search, bool caseSensitive,
                     bool& inTag) {
    const MatchPlaces places(search, caseSensitive);
    std::size_t decided = 0;  // inTag is the flag before this byte
    for (std::size_t place = places.Next(bytes, 0, starts); place < starts;
         place = places.Next(bytes, place + 1, starts)) {
        const std::size_t bracket = FindLast(bytes.data(), decided, place + 1, TagBrackets);
        if (bracket != place + 1) inTag = bytes[bracket] == '<';
        decided = place + 1;
        if (!inTag) return true;
    }
    const std::size_t bracket = FindLast(bytes.data(), decided, starts, TagBrackets);
    if (bracket != starts) inTag = bytes[bracket] == '<';
    return false;
}

// The places of bytes that a match fitting within them can begin at.
std::size_t PlacesFitting(std::size_t bytes, std::size_t searchSize) {
    return bytes >= searchSize ? bytes - searchSize + 1 : 0;
}

}  // namespace

int CountOccurrences(std::string_view page, std::string_view search, bool caseSensitive) {
    if (search.empty()) return 0;
    int count = 0;
    OutsideTagScan(search, caseSensitive)
        .Run(
            page, [](std::size_t, std::size_t) {}, [&] { ++count; });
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
    OutsideTagScan(search, caseSensitive)
        .Run(
            page, [&](std::size_t begin, std::size_t length) { out.append(page.data() + begin, length); },
            [&] { out.append(replacement); });
    dest.Write(out);
}

bool OccursOutsideTags(std::string_view page, std::string_view search, bool caseSensitive) {
    if (search.empty()) return false;
    bool inTag = false;
    return FindOutsideTags(page, PlacesFitting(page.size(), search.size()), search, caseSensitive, inTag);
}

OccurrenceFinder::OccurrenceFinder(std::string search, bool caseSensitive)
    : search_(std::move(search)), caseSensitive_(caseSensitive) {}

bool OccurrenceFinder::Feed(std::string_view piece) {
    if (found_ || search_.empty()) return found_;
    const std::size_t tail = search_.size() - 1;  // bytes of a match behind its first place
    if (piece.size() < tail) {
        held_.append(piece);
        const std::size_t starts = PlacesFitting(held_.size(), search_.size());
        found_ = FindOutsideTags(held_, starts, search_, caseSensitive_, inTag_);
        held_.erase(0, starts);
        return found_;
    }
    if (!held_.empty()) {
        // The held places, decided with the piece's first bytes behind them.
        const std::size_t held = held_.size();
        held_.append(piece.substr(0, tail));
        found_ = FindOutsideTags(held_, held, search_, caseSensitive_, inTag_);
        held_.clear();
        if (found_) return true;
    }
    const std::size_t starts = piece.size() - tail;
    found_ = FindOutsideTags(piece, starts, search_, caseSensitive_, inTag_);
    held_.assign(piece.substr(starts));
    return found_;
}

}  // namespace quill
