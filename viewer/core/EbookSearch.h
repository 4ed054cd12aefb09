#pragma once
// The full-text search over an ebook's pages, without widgets: every entry from index 2 on
// (the settings and the viewer library are never searched), binary ones skipped, a page found
// by its first match outside HTML tags. Each entry is its own zlib stream: worker threads inflate
// and scan runs of them while the calling thread reports the results in entry order.

#include "package/ArchiveFormat.h"
#include "package/ResInvoker.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quill::viewer {

// Inflated bytes a worker looks at a time: a page that fits is inflated whole by the fast decoder,
// a longer one piece by piece.
inline constexpr std::size_t SearchPieceBytes = 1024 * 1024;

// " percent done" after (i * 100) / (n - 1), in integer arithmetic: entry i of n taken.
std::string SearchProgressText(std::int32_t i, std::int32_t n);

struct SearchEvents {
    // An entry whose text holds the search text, by its name as stored; in entry order.
    std::function<void(const std::string& name)> Found;
    // A page not searched because it inflates to more than the page limit, by its name as stored,
    // and the text that says so; in entry order, among the results.
    std::function<void(const std::string& name, const std::string& reason)> Skipped;
    // The progress of the entry just taken, searched or skipped: after the first entry, then
    // at most once per ProgressInterval, and always after the last.
    std::function<void(const std::string& progressText)> Progress;
    // Lets pending window messages run, at most once per MessageInterval (the first time one
    // interval after the search began), after an entry and, with an interval, while one is
    // awaited. False stops the search.
    std::function<bool()> Continue;
    // Zero: after every entry, and only then.
    std::chrono::milliseconds ProgressInterval{0};
    std::chrono::milliseconds MessageInterval{0};
};

// Raises the archive's decompression error of an entry that cannot be inflated, in its turn: the
// entries before it are reported, none after it. A page that inflates to more than pageLimit
// bytes is skipped: reported as Skipped, and the search goes on.
void SearchEbook(const TRes_invoker& archive, std::string_view text, bool caseSensitive,
                 const SearchEvents& events, std::uint64_t pageLimit = MaxInflatedEntrySize);

}  // namespace quill::viewer
