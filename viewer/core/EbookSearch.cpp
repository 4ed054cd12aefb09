#include "viewer/core/EbookSearch.h"

#include "package/ArchiveFormat.h"
#include "package/Inflater.h"
#include "package/OrderedWork.h"
#include "package/PageText.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace quill::viewer {

namespace {

using Clock = std::chrono::steady_clock;

// Due once interval has passed since it was last due; at first, at once or one interval after its
// making.
class Pace {
public:
    enum class First { AtOnce, AfterInterval };
    Pace(std::chrono::milliseconds interval, First first)
        : interval_(interval), started_(first == First::AfterInterval), last_(Clock::now()) {}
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
    bool started_;
    Clock::time_point last_;
};

enum class PageOutcome { Absent, Holds, TooLarge };

// What a worker found in a run of consecutive pages: the outcome of each page in turn, up to the
// first that could not be inflated, and then its error.
struct RunOutcome {
    std::vector<PageOutcome> pages;
    std::exception_ptr error;
};

// The stored bytes of consecutive pages a worker takes at once: enough that handing out runs
// costs little beside inflating them, few enough that the workers end together.
constexpr std::size_t RunStoredBytes = 64 * 1024;

// Runs given to the workers ahead of the one reported, per worker: more than they get through
// while the window's thread paints, so that they never wait for it. An outcome is a byte a page,
// and a stopped search drops the runs not started.
constexpr std::size_t RunsAheadPerThread = 64;

// The calling worker's piece, kept from page to page.
char* WorkerPiece() {
    thread_local const std::unique_ptr<char[]> piece(new char[SearchPieceBytes]);
    return piece.get();
}

}  // namespace

std::string SearchProgressText(std::int32_t i, std::int32_t n) {
    const std::int64_t percent = static_cast<std::int64_t>(i) * 100 / (static_cast<std::int64_t>(n) - 1);
    return std::to_string(percent) + " percent done";
}

void SearchEbook(const TRes_invoker& archive, std::string_view text, bool caseSensitive, const SearchEvents& events,
                 std::uint64_t pageLimit) {
    const std::int32_t n = archive.EntryCount();
    if (n < 3) return;
    // Runs on a worker: whether entry i holds the text. The page is inflated to its end even once
    // a match is found, so that a damaged stream is told as it is without the search.
    const auto search = [&archive, text, caseSensitive, pageLimit](std::int32_t i) {
        const TResEntry entry = archive.GetEntry(i);
        if (IsBinaryExtension(ExtensionOf(EntryName(entry)))) return PageOutcome::Absent;
        const std::string_view stored = archive.StoredStream(entry);
        Inflater inflater(stored.data(), stored.size(), pageLimit);
        OccurrenceFinder finder(std::string(text), caseSensitive);
        char* piece = WorkerPiece();
        try {
            while (const std::size_t made = inflater.Read(piece, SearchPieceBytes))
                finder.Feed(std::string_view(piece, made));
        } catch (const InflateLimitError&) {
            return PageOutcome::TooLarge;
        }
        return finder.Found() ? PageOutcome::Holds : PageOutcome::Absent;
    };
    const auto searchRun = [&search](std::int32_t first, std::int32_t end) {
        RunOutcome run;
        try {
            for (std::int32_t i = first; i < end; ++i) run.pages.push_back(search(i));
        } catch (...) {
            run.error = std::current_exception();
        }
        return run;
    };
    OrderedWork<RunOutcome> work;
    const std::size_t ahead = work.Threads() * RunsAheadPerThread;
    std::int32_t given = 2;
    const auto giveRuns = [&] {
        for (; given < n && work.Pending() < ahead;) {
            const std::int32_t first = given;
            std::size_t bytes = 0;
            while (given < n && bytes < RunStoredBytes)
                bytes += static_cast<std::uint32_t>(archive.GetEntry(given++).Size);
            work.Add([&searchRun, first, end = given] { return searchRun(first, end); });
        }
    };

    Pace progress(events.ProgressInterval, Pace::First::AtOnce);
    // A search shorter than one interval lets no messages run: its end is painted at once.
    Pace messages(events.MessageInterval, Pace::First::AfterInterval);
    const bool pumpWhileWaiting = events.Continue && events.MessageInterval.count() > 0;
    RunOutcome run;
    std::size_t taken = 0;  // outcomes of run reported
    for (std::int32_t i = 2; i < n; ++i) {
        while (taken == run.pages.size()) {
            // The entry that could not be inflated, in its turn.
            if (run.error) std::rethrow_exception(run.error);
            giveRuns();
            std::optional<RunOutcome> next;
            while (!(next = work.Next(pumpWhileWaiting ? std::optional(messages.NextTime()) : std::nullopt)))
                if (messages.Due() && !events.Continue()) return;
            run = std::move(*next);
            taken = 0;
        }
        const PageOutcome outcome = run.pages[taken++];
        if (outcome == PageOutcome::Holds && events.Found) events.Found(EntryName(archive.GetEntry(i)));
        if (outcome == PageOutcome::TooLarge && events.Skipped) {
            const std::string name = EntryName(archive.GetEntry(i));
            events.Skipped(name, InflateLimitError(pageLimit, name).what());
        }
        if (events.Progress && (progress.Due() || i == n - 1)) events.Progress(SearchProgressText(i, n));
        if (events.Continue && messages.Due() && !events.Continue()) return;
    }
}

}  // namespace quill::viewer
