#include "builder/core/DeflatedEntries.h"

#include "package/ZStreams.h"

namespace quill::builder {

namespace {

// Entries not yet placed, per thread: the others go on while a large one is deflated.
constexpr std::size_t AheadPerThread = 128;

}  // namespace

DeflatedEntries::DeflatedEntries(ArchiveLayout& layout, std::uint8_t level,
                                 std::function<void(std::uint64_t)> placed, unsigned threads)
    : layout_(layout), level_(level), placed_(std::move(placed)), work_(threads), threads_(work_.Threads()) {}

void DeflatedEntries::Add(std::string_view name, std::function<std::string()> read) {
    while (PlaceNext(OrderedWork<std::string>::Clock::now())) {
    }
    while (records_.size() >= threads_ * AheadPerThread) PlaceNext();
    TResEntry record{};
    SetEntryName(record, name);
    records_.push_back(record);
    work_.Add([read = std::move(read), level = level_] {
        MemoryStream source(read());
        MemoryStream deflated;
        CompressStream(source, deflated, level);
        return std::move(deflated.Bytes());
    });
}

void DeflatedEntries::Finish() {
    while (!records_.empty()) PlaceNext();
}

bool DeflatedEntries::PlaceNext(std::optional<OrderedWork<std::string>::Clock::time_point> deadline) {
    if (records_.empty()) return false;
    const std::optional<std::string> data = work_.Next(deadline);
    if (!data) return false;
    const TResEntry record = records_.front();
    records_.pop_front();
    layout_.AddStored(record, *data);
    if (placed_) placed_(placedCount_++);
    return true;
}

}  // namespace quill::builder
