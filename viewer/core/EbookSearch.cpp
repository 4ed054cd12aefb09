#include "viewer/core/EbookSearch.h"

#include "package/ArchiveFormat.h"
#include "package/Inflater.h"
#include "package/OrderedWork.h"
#include "package/PageText.h"

#include <optional>

namespace quill::viewer {

namespace {

using Clock = std::chrono::steady_clock;

// Due at once, then once interval has passed since it was last due.
class Pace {
public:
    explicit Pace(std::chrono::milliseconds interval) : interval_(interval) {}
    bool Due() {
        const Clock::time_point now = Clock::now();
        if (started_ && now - last_ < interval_) return false;
        started_ = true;
        last_ = now;
        return true;
    }
    Clock::time_point NextTime() const { return started_ ? last_ + interval_ : Clock::now(); }

private:
    std::chrono::milliseconds interval_;
    bool started_ = false;
    Clock::time_point last_{};
};

// Inflated bytes a worker counts at a time.
constexpr std::size_t SearchPieceBytes = 64 * 1024;

// Pages inflated ahead of the one reported, per worker: a stopped search leaves little behind.
constexpr std::size_t PagesAheadPerThread = 16;

}  // namespace

std::string SearchProgressText(std::int32_t i, std::int32_t n) {
    const std::int64_t percent = static_cast<std::int64_t>(i) * 100 / (static_cast<std::int64_t>(n) - 1);
    return std::to_string(percent) + " percent done";
}

void SearchEbook(const TRes_invoker& archive, std::string_view text, bool caseSensitive, const SearchEvents& events,
                 std::uint64_t pageLimit) {
    const std::int32_t n = archive.EntryCount();
    if (n < 3) return;
    // Runs on a worker: whether entry i holds the text. The page is inflated and counted a piece
    // at a time, so a worker holds one piece whatever the page's size.
    const auto search = [&archive, text, caseSensitive, pageLimit](std::int32_t i) {
        const TResEntry entry = archive.GetEntry(i);
        if (IsBinaryExtension(ExtensionOf(EntryName(entry)))) return false;
        const std::string_view stored = archive.StoredStream(entry);
        Inflater inflater(stored.data(), stored.size(), pageLimit);
        OccurrenceCounter counter(std::string(text), caseSensitive);
        std::string piece(SearchPieceBytes, '\0');
        try {
            while (const std::size_t made = inflater.Read(piece.data(), piece.size()))
                counter.Feed(std::string_view(piece.data(), made));
        } catch (const InflateLimitError&) {
            throw InflateLimitError(pageLimit, EntryName(entry));
        }
        return counter.Finish() != 0;
    };
    OrderedWork<bool> work;
    const std::size_t ahead = work.Threads() * PagesAheadPerThread;
    Pace progress(events.ProgressInterval);
    Pace messages(events.MessageInterval);
    const bool pumpWhileWaiting = events.Continue && events.MessageInterval.count() > 0;
    std::int32_t given = 2;
    for (std::int32_t i = 2; i < n; ++i) {
        for (; given < n && work.Pending() < ahead; ++given) work.Add([&search, given] { return search(given); });
        std::optional<bool> found;
        while (!(found = work.Next(pumpWhileWaiting ? std::optional(messages.NextTime()) : std::nullopt)))
            if (messages.Due() && !events.Continue()) return;
        if (*found && events.Found) events.Found(EntryName(archive.GetEntry(i)));
        if (events.Progress && (progress.Due() || i == n - 1)) events.Progress(SearchProgressText(i, n));
        if (events.Continue && messages.Due() && !events.Continue()) return;
    }
}

}  // namespace quill::viewer
