#include "PageText.h"

#include "AnsiText.h"

#include <array>
#include <cstring>
#include <string>

namespace quill {

namespace {

// Walks the page once and reports copied runs and matches to the sink.
class OutsideTagScan {
public:
    OutsideTagScan(std::string_view search, bool caseSensitive)
        : search_(search), caseSensitive_(caseSensitive) {
        stops_.fill(false);
        stops_[static_cast<unsigned char>('<')] = true;
        if (!search_.empty()) {
            auto first = static_cast<unsigned char>(search_.front());
            stops_[first] = true;
            if (!caseSensitive_) {
                stops_[static_cast<unsigned char>(UpperAscii(static_cast<char>(first)))] = true;
                if (first >= 'A' && first <= 'Z') stops_[first + ('a' - 'A')] = true;
            }
        }
    }

    // copy(begin, length) for bytes kept, match() for each match.
    template <class Copy, class Match>
    void Run(std::string_view page, Copy&& copy, Match&& match) const {
        const char* data = page.data();
        const std::size_t n = page.size();
        std::size_t p = 0;
        bool inTag = false;
        while (p < n) {
            if (inTag) {
                const void* close = std::memchr(data + p, '>', n - p);
                std::size_t end = close ? static_cast<std::size_t>(static_cast<const char*>(close) - data) : n;
                copy(p, end - p);
                p = end;
                inTag = false;  // stands on ">", which is outside text
                continue;
            }
            // Outside a tag: skip ahead to the next byte that can open a tag or start a match.
            std::size_t run = p;
            while (run < n && !stops_[static_cast<unsigned char>(data[run])]) ++run;
            if (run > p) {
                copy(p, run - p);
                p = run;
                if (p >= n) break;
            }
            if (data[p] == '<') {
                inTag = true;
                copy(p, 1);
                ++p;
            } else if (MatchesAt(page, p)) {
                match();
                p += search_.size();
            } else {
                copy(p, 1);
                ++p;
            }
        }
    }

private:
    bool MatchesAt(std::string_view page, std::size_t p) const {
        if (search_.empty() || page.size() - p < search_.size()) return false;
        if (caseSensitive_) return std::memcmp(page.data() + p, search_.data(), search_.size()) == 0;
        for (std::size_t i = 0; i < search_.size(); ++i)
            if (UpperAscii(page[p + i]) != UpperAscii(search_[i])) return false;
        return true;
    }

    std::string_view search_;
    bool caseSensitive_;
    std::array<bool, 256> stops_{};
};

}  // namespace

int CountOccurrences(std::string_view page, std::string_view search, bool caseSensitive) {
    if (search.empty()) return 0;
    int count = 0;
    OutsideTagScan(search, caseSensitive).Run(page, [](std::size_t, std::size_t) {}, [&] { ++count; });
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
        .Run(page, [&](std::size_t begin, std::size_t length) { out.append(page.data() + begin, length); },
             [&] { out.append(replacement); });
    dest.Write(out);
}

}  // namespace quill
