/*
 * Add first places every entry that is already deflated and due, then waits while too many entries
 * are in flight, then queues a job that reads and deflates the new entry. Finish drains the rest.
 * Entries reach the layout only through PlaceNext, which always takes the oldest entry, so they
 * arrive in the order added.
 */
#include "builder/core/DeflatedEntries.h"

#include "package/ZStreams.h"

namespace quill::builder {

namespace {

// Entries not yet placed, per thread: the others go on while a large one is deflated.
constexpr std::size_t AheadPerThread = 128;

}  // namespace

DeflatedEntries::DeflatedEntries(ArchiveLayout& layout, std::uint8_t level,
                                 std::function<void(std::uint64_t)> placed, unsigned threads)
    : layout_(layout), level_(level), placed_(std::move(placed)), work_(threads) {}

void DeflatedEntries::Add(std::string_view name, std::function<std::string()> read) {
    // Using now as the deadline places only entries that are already finished, without waiting.
    while (PlaceNext(Work::Clock::now())) {
    }
    while (work_.Pending() >= work_.Threads() * AheadPerThread) PlaceNext();
    TResEntry record{};
    SetEntryName(record, name);
    work_.Add([record, read = std::move(read), level = level_] {
        MemoryStream source(read());
        MemoryStream deflated;
        CompressStream(source, deflated, level);
        return Deflated{record, std::move(deflated.Bytes())};
    });
}

void DeflatedEntries::Finish() {
    while (PlaceNext()) {
    }
}

bool DeflatedEntries::PlaceNext(std::optional<Work::Clock::time_point> deadline) {
    const std::optional<Deflated> entry = work_.Next(deadline);
    if (!entry) return false;
    layout_.AddStored(entry->Record, entry->Data);
    // placed receives 0, 1, 2 … in the order the entries were added.
    if (placed_) placed_(placedCount_++);
    return true;
}

}  // namespace quill::builder
