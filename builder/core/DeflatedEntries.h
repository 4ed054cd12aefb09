#pragma once
// Deflates archive entries on worker threads and places them in an archive layout in the order
// they were added. Each entry is its own zlib stream, so the bytes are those of deflating the
// entries one after the other. Each entry is read by the thread that deflates it, so one
// entry per thread is held whole; up to 128 deflated entries per thread wait for their turn,
// so that a large entry does not keep the other threads idle.

#include "package/ArchiveLayout.h"
#include "package/OrderedWork.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quill::builder {

class DeflatedEntries {
public:
    // placed receives the index (in the order added) of each entry once its data and record
    // are in the layout.
    DeflatedEntries(ArchiveLayout& layout, std::uint8_t level, std::function<void(std::uint64_t index)> placed,
                    unsigned threads = WorkerThreadCount());

    // The next entry, its content read by read on a worker thread. Places the entries whose
    // turn has come and that are deflated.
    void Add(std::string_view name, std::function<std::string()> read);
    // Places every entry added. An error of reading or deflating an entry is raised in its
    // turn, once the entries before it are placed.
    void Finish();

private:
    // An entry's record and its deflated data.
    struct Deflated {
        TResEntry Record;
        std::string Data;
    };
    using Work = OrderedWork<Deflated>;

    // Places the oldest entry once it is deflated, waiting until deadline; false when it was
    // not deflated by then, or when no entry is in flight.
    bool PlaceNext(std::optional<Work::Clock::time_point> deadline = std::nullopt);

    ArchiveLayout& layout_;
    std::uint8_t level_;
    std::function<void(std::uint64_t)> placed_;
    Work work_;
    std::uint64_t placedCount_ = 0;
};

}  // namespace quill::builder
