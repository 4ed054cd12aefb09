/*
 * Walks an ebook archive's entries in order, extracts each non-binary page into memory and counts
 * matches. Matching entry names, progress text and a chance to cancel go through the optional
 * callbacks in TSearchEvents.
 */
#include "viewer/ui/EbookSearch.h"

#include "package/ArchiveFormat.h"
#include "package/PageText.h"

namespace quill {

std::string SearchProgressText(std::int32_t i, std::int32_t n) {
    // Widened to 64 bits so that i * 100 cannot overflow; the loop starts at 2, so n is at least 3
    // here. Example: i 4 of n 9 gives 400 / 8 = 50, and the last entry, i = n - 1, gives 100.
    const std::int64_t percent = static_cast<std::int64_t>(i) * 100 / (static_cast<std::int64_t>(n) - 1);
    return std::to_string(percent) + " percent done";
}

void SearchEbook(const TRes_invoker& archive, std::string_view text, bool caseSensitive,
                 const TSearchEvents& events) {
    const std::int32_t n = archive.EntryCount();
    for (std::int32_t i = 2; i < n; ++i) {
        const std::string name = EntryName(archive.GetEntry(i));
        if (!IsBinaryExtension(ExtensionOf(name))) {
            MemoryStream page;
            archive.ExtractEntry(i, page);
            if (CountOccurrences(page, text, caseSensitive) != 0 && events.Found) events.Found(name);
        }
        if (events.Progress) events.Progress(SearchProgressText(i, n));
        // Cancellation is checked only after an entry's progress is reported, so an entry once
        // started is always finished.
        if (events.Continue && !events.Continue()) return;
    }
}

}  // namespace quill
