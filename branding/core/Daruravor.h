#pragma once
// The rebranding engine: writes a new archive from an opened ebook's archive, with the two
// leading entries copied, binary entries copied and every other page handed to a callback that
// rewrites it, then compressed again at the ebook's level.

#include "package/ParamSplit.h"
#include "package/ResInvoker.h"
#include "package/Streams.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace quill::branding {

// Rewrites one page: source holds the page's bytes (positioned at their end), target is empty
// and receives the new bytes; percent is the progress of the whole archive.
using TBrandCallback = std::function<void(MemoryStream& source, MemoryStream& target, int percent)>;

// A page to rebrand that inflates, or grows when rewritten, past the engine's PageLimit.
class PageTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replacement pairs in list order: Name is the find text, Value the replacement.
using ReplacementList = std::vector<TParamRec>;

class TDaruravor {
public:
    // Checks the archive against its length: the header, the directory and every entry's data
    // inside, at least the two leading entries. Raises ArchiveError otherwise.
    TDaruravor(const void* archive, std::uint64_t length, TBrandCallback callback);

    // Appends the new archive at output's position: header, directory, data, in that order in
    // the file; the data are written in place and the directory filled in behind them. A page
    // to rebrand that inflates past PageLimit, or that the callback makes longer than that (or
    // raises StreamLimitError for), raises PageTooLargeError.
    void Rebrand(FileStream& output);

    const TRes_invoker& Invoker() const { return invoker_; }

    std::uint8_t Level = 3;  // level index of the pages compressed again
    // Largest page the engine inflates to rebrand, and takes back rewritten; MaxInflatedEntrySize,
    // lowered only by tests.
    std::uint64_t PageLimit = MaxInflatedEntrySize;

private:
    void ExtractPage(const TResEntry& record, std::int32_t index, MemoryStream& page) const;
    void RewritePage(const TResEntry& record, MemoryStream& source, MemoryStream& target, int percent) const;

    TRes_invoker invoker_;
    TBrandCallback callback_;
};

// Applies every pair, in order, to the page outside HTML tags (each pass works on the output of
// the one before) and writes the result at target's position. No pairs: the page unchanged.
// A pass that would make the page longer than limit raises StreamLimitError before it runs.
void BrandStream(const MemoryStream& source, Stream& target, const ReplacementList& list, bool caseSensitive,
                 std::uint64_t limit = MaxInflatedEntrySize);

}  // namespace quill::branding
