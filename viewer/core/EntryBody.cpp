#include "viewer/core/EntryBody.h"

#include "package/ZStreams.h"

#include <algorithm>
#include <cstring>

namespace quill::viewer {

namespace {

struct EntryBytes {
    const unsigned char* Data;
    std::size_t Size;
};

EntryBytes BytesOf(const TRes_invoker& invoker, std::int32_t entry) {
    const TResEntry record = invoker.GetEntry(entry);
    return {invoker.Archive + record.Offset, static_cast<std::uint32_t>(record.Size)};
}

}  // namespace

InflatedEntries::InflatedEntries(const TRes_invoker& invoker, std::vector<std::int32_t> entries)
    : invoker_(invoker), entries_(std::move(entries)) {}

std::size_t InflatedEntries::Read(char* buffer, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity) {
        if (failed_) {
            const std::size_t n = std::min(capacity - filled, error_.size());
            std::memcpy(buffer + filled, error_.data(), n);
            error_.erase(0, n);
            filled += n;
            break;
        }
        if (!current_ || current_->Ended()) {
            current_.reset();
            if (next_ == entries_.size()) break;
            const EntryBytes bytes = BytesOf(invoker_, entries_[next_++]);
            current_.emplace(bytes.Data, bytes.Size);
        }
        try {
            filled += current_->Read(buffer + filled, capacity - filled);
        } catch (const ZlibError& error) {
            failed_ = true;
            error_ = error.what();
            current_.reset();
        }
    }
    return filled;
}

StoredEntry::StoredEntry(const TRes_invoker& invoker, std::int32_t entry) {
    const EntryBytes bytes = BytesOf(invoker, entry);
    data_ = bytes.Data;
    size_ = bytes.Size;
}

std::size_t StoredEntry::Read(char* buffer, std::size_t capacity) {
    const std::size_t n = std::min(capacity, size_ - sent_);
    std::memcpy(buffer, data_ + sent_, n);
    sent_ += n;
    return n;
}

EntryStart PeekEntry(const TRes_invoker& invoker, std::int32_t entry) {
    const EntryBytes bytes = BytesOf(invoker, entry);
    try {
        Inflater inflater(bytes.Data, bytes.Size);
        char first;
        return inflater.Read(&first, 1) == 1 ? EntryStart::HasBytes : EntryStart::Empty;
    } catch (const ZlibError&) {
        return EntryStart::Damaged;
    }
}

}  // namespace quill::viewer
