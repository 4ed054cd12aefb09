#pragma once
// The full-text search over an ebook's pages, without widgets: every entry from index 2 on
// (the settings and the viewer library are never searched), binary ones skipped, matches
// counted outside HTML tags. Each entry is its own zlib stream: worker threads inflate and scan
// them while the calling thread reports the results in entry order.

#include "package/ArchiveFormat.h"
#include "package/ResInvoker.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace quill::viewer {

// " percent done" after (i * 100) / (n - 1), in integer arithmetic: entry i of n taken.
std::string SearchProgressText(std::int32_t i, std::int32_t n);

struct SearchEvents {
    // An entry whose text holds the search text, by its name as stored; in entry order.
    std::function<void(const std::string& name)> Found;
    // The progress of the entry just taken, searched or skipped: after the first entry, then
    // at most once per ProgressInterval, and always after the last.
    std::function<void(const std::string& progressText)> Progress;
    // Lets pending window messages run, at most once per MessageInterval (the first time at
    // once), after an entry and, with an interval, while one is awaited. False stops the search.
    std::function<bool()> Continue;
    // Zero: after every entry, and only then.
    std::chrono::milliseconds ProgressInterval{0};
    std::chrono::milliseconds MessageInterval{0};
};

// Raises the archive's decompression error of an entry that cannot be inflated, or
// InflateLimitError naming a page that inflates to more than pageLimit bytes, in its turn: the
// entries before it are reported, none after it.
void SearchEbook(const TRes_invoker& archive, std::string_view text, bool caseSensitive,
                 const SearchEvents& events, std::uint64_t pageLimit = MaxInflatedEntrySize);

}  // namespace quill::viewer
