#pragma once
// The full-text search over an ebook's pages, without widgets: every entry from index 2 on
// (the settings and the viewer library are never searched), binary ones skipped, matches
// counted outside HTML tags.

#include "package/ResInvoker.h"

#include <functional>
#include <string>
#include <string_view>

namespace quill {

// " percent done" after (i * 100) / (n - 1), in integer arithmetic: entry i of n taken.
std::string SearchProgressText(std::int32_t i, std::int32_t n);

struct TSearchEvents {
    // An entry whose text holds the search text, by its name as stored.
    std::function<void(const std::string& name)> Found;
    // After every entry taken, searched or skipped.
    std::function<void(const std::string& progressText)> Progress;
    // After every progress report: lets pending window messages run; false stops the search.
    std::function<bool()> Continue;
};

// Raises the archive's decompression error of an entry that cannot be inflated.
void SearchEbook(const TRes_invoker& archive, std::string_view text, bool caseSensitive,
                 const TSearchEvents& events);

}  // namespace quill
