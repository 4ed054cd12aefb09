/*
 * Rebuilds an ebook archive entry by entry. The constructor checks the source. Rebrand copies the
 * leading entries and binary entries in stored form; each other page passes through ExtractPage,
 * the callback and RewritePage, and is then compressed again. BrandStream is the page rewrite that
 * applies the replacement pairs.
 */
#include "branding/core/Daruravor.h"

#include "package/ArchiveLayout.h"
#include "package/PageText.h"
#include "package/ZStreams.h"

#include <algorithm>

namespace quill::branding {

TDaruravor::TDaruravor(const void* archive, std::uint64_t length, TBrandCallback callback)
    : invoker_(TRes_invoker::OpenChecked(archive, length)), callback_(std::move(callback)) {
    if (invoker_.EntryCount() < 2)
        throw ArchiveError("The archive holds fewer than the two entries every ebook has.");
}

void TDaruravor::Rebrand(FileStream& output) {
    const std::int32_t count = invoker_.EntryCount();
    std::vector<TResEntry> directory;
    ArchiveLayout layout(output, static_cast<std::uint64_t>(count), MaxArchiveSize, directory);
    try {
        for (std::int32_t d = 0; d < count; ++d) {
            // Records keep their source's name field; every writer lays entries 0 and 1 out at
            // the same offsets, so their records stay as they were.
            const TResEntry record = invoker_.GetEntry(d);
            // Entries 0 and 1, entries with a binary extension, and every page when no callback is
            // set are copied in stored form, without inflating.
            if (d >= 2 && callback_ && !IsBinaryExtension(ExtensionOf(EntryName(record)))) {
                MemoryStream source;
                ExtractPage(record, d, source);
                MemoryStream target;
                // Computed in 64 bits so that (d + 1) * 100 cannot overflow. With 10 entries,
                // entry 4 reports 50 and the last entry reports 100.
                const int percent = static_cast<int>(static_cast<std::int64_t>(d + 1) * 100 / count);
                RewritePage(record, source, target, percent);
                // Rewound so that compression reads the rewritten page from its start.
                target.Seek(0);
                layout.AddCompressed(record, target, Level);
            } else {
                layout.AddStored(record, invoker_.StoredStream(record));
            }
        }
        layout.Finish();
    } catch (...) {
        // Any error abandons the partly laid-out archive before the error is passed on.
        layout.Abandon();
        throw;
    }
}

void TDaruravor::ExtractPage(const TResEntry& record, std::int32_t index, MemoryStream& page) const {
    // Inflation stops at PageLimit instead of letting the page grow without bound.
    LimitedStream bounded(page, PageLimit);
    try {
        invoker_.ExtractEntry(index, bounded);
    } catch (const StreamLimitError&) {
        throw PageTooLargeError("The page \"" + EntryName(record) + "\" inflates to more than " +
                                SizeText(PageLimit) + " and cannot be branded.");
    }
}

void TDaruravor::RewritePage(const TResEntry& record, MemoryStream& source, MemoryStream& target, int percent) const {
    bool tooLarge = false;
    try {
        callback_(source, target, percent);
        // Exceptions from the callback other than StreamLimitError propagate unchanged.
        tooLarge = target.Size() > PageLimit;
    } catch (const StreamLimitError&) {
        tooLarge = true;
    }
    if (tooLarge)
        throw PageTooLargeError("The page \"" + EntryName(record) + "\" grows past " + SizeText(PageLimit) +
                                " when branded and cannot be branded.");
}

void BrandStream(const MemoryStream& source, Stream& target, const ReplacementList& list, bool caseSensitive,
                 std::uint64_t limit) {
    std::string page = source.Bytes();
    for (const TParamRec& pair : list) {
        // What the pass makes of the page, counted before any of it is held.
        if (!pair.Name.empty() && pair.Value.size() > pair.Name.size()) {
            const auto matches = static_cast<std::uint64_t>(CountOccurrences(page, pair.Name, caseSensitive));
            const std::uint64_t growth = pair.Value.size() - pair.Name.size();
            // The room left under limit, divided by the growth per match. With limit 1000, a
            // 900-byte page and "ab" replaced by "abcd", there are 100 bytes of room at 2 bytes
            // per match, so 51 matches raise. A page already at or over limit leaves no room, so
            // any match raises.
            if (matches > (limit - std::min<std::uint64_t>(page.size(), limit)) / growth)
                throw StreamLimitError("more than " + SizeText(limit));
        }
        MemoryStream out;
        ReplaceOutsideTags(std::string_view(page), out, pair.Name, pair.Value, caseSensitive);
        page = std::move(out.Bytes());
    }
    target.Write(page);
}

}  // namespace quill::branding
