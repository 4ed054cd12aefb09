/*
 * Serves archive entries as answer bodies that are pulled one buffer at a time, and checks each
 * entry's stream once. InflatedEntries opens the listed entries one after another. It either
 * inflates straight into the caller's buffer or, when there is a highlighter, passes the marked
 * text through pending_. A failure puts the error text in pending_ and ends the body. StoredEntry
 * hands out the stored stream unchanged. EntryChecks keeps its results and the entries under way
 * behind one mutex, so requests that come together for one entry inflate it once.
 */
#include "viewer/core/EntryBody.h"

#include "package/ZStreams.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quill::viewer {

namespace {

// Inflated bytes taken at a time by the highlighter and by the check.
constexpr std::size_t PieceBytes = 16 * 1024;

}  // namespace

InflatedEntries::InflatedEntries(const TRes_invoker& invoker, std::vector<std::int32_t> entries, std::uint64_t limit,
                                 std::optional<HtmlHighlighter> highlighter)
    : invoker_(invoker), entries_(std::move(entries)), limit_(limit), highlighter_(std::move(highlighter)) {}

// Pending bytes go out before anything new is inflated, and pending_ is cleared for reuse once
// drained. The loop stops only when the buffer is full or the body has ended, so it returns 0 only
// at the end.
std::size_t InflatedEntries::Read(char* buffer, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity) {
        if (sent_ < pending_.size()) {
            const std::size_t n = std::min(capacity - filled, pending_.size() - sent_);
            std::memcpy(buffer + filled, pending_.data() + sent_, n);
            sent_ += n;
            filled += n;
            continue;
        }
        pending_.clear();
        sent_ = 0;
        if (ended_) break;
        try {
            filled += Inflate(buffer + filled, capacity - filled);
        } catch (const std::exception& error) {
            pending_ = error.what();
            ended_ = true;
            current_.reset();
        }
    }
    return filled;
}

std::size_t InflatedEntries::Inflate(char* buffer, std::size_t capacity) {
    if (!current_) {
        if (next_ == entries_.size()) {
            ended_ = true;
            return 0;
        }
        // An entry is opened only after the previous stream has ended, so only one inflater is
        // alive at a time.
        const std::string_view stored = invoker_.StoredStream(entries_[next_++]);
        current_.emplace(stored.data(), stored.size(), limit_);
    }
    std::size_t made = 0;
    if (highlighter_) {
        // With a highlighter nothing goes into buffer: a 16 KiB piece is marked into pending_ and
        // Read copies it out. Finish runs at the end of every entry's stream.
        piece_.resize(PieceBytes);
        const std::size_t n = current_->Read(piece_.data(), piece_.size());
        highlighter_->Feed(std::string_view(piece_.data(), n), pending_);
        if (current_->Ended()) highlighter_->Finish(pending_);
    } else {
        made = current_->Read(buffer, capacity);
    }
    if (current_->Ended()) current_.reset();
    return made;
}

StoredEntry::StoredEntry(const TRes_invoker& invoker, std::int32_t entry) : stored_(invoker.StoredStream(entry)) {}

std::size_t StoredEntry::Read(char* buffer, std::size_t capacity) {
    const std::size_t n = std::min(capacity, stored_.size() - sent_);
    std::memcpy(buffer, stored_.data() + sent_, n);
    sent_ += n;
    return n;
}

std::optional<EntryCheck> EntryChecks::Known(std::int32_t entry) const {
    const std::lock_guard lock(lock_);
    const auto found = known_.find(entry);
    if (found == known_.end()) return std::nullopt;
    return found->second;
}

// If a waiter wakes and finds the entry neither known nor under way, the other check was given up,
// so it loops and makes the check itself. A stop while waiting gives nothing.
std::optional<EntryCheck> EntryChecks::Check(const TRes_invoker& invoker, std::int32_t entry, std::stop_token stop) {
    {
        std::unique_lock lock(lock_);
        while (true) {
            if (const auto found = known_.find(entry); found != known_.end()) return found->second;
            if (!underWay_.contains(entry)) break;
            const bool ended = ended_.wait(lock, stop, [&] { return !underWay_.contains(entry); });
            if (!ended) return std::nullopt;
        }
        underWay_.insert(entry);
        ++inflations_;
    }
    // Inflation runs outside the lock, so Known and checks of other entries are not held up.
    std::optional<EntryCheck> check = Inflate(invoker, entry, stop);
    {
        const std::lock_guard lock(lock_);
        underWay_.erase(entry);
        // Errors are remembered just like whole streams; only a check that was given up is not.
        if (check) known_.try_emplace(entry, *check);
    }
    ended_.notify_all();
    return check;
}

std::size_t EntryChecks::Inflations() const {
    const std::lock_guard lock(lock_);
    return inflations_;
}

std::optional<EntryCheck> EntryChecks::Inflate(const TRes_invoker& invoker, std::int32_t entry,
                                               std::stop_token stop) const {
    EntryCheck check;
    try {
        const std::string_view stored = invoker.StoredStream(entry);
        Inflater inflater(stored.data(), stored.size(), limit_);
        std::string piece(PieceBytes, '\0');
        std::uint64_t total = 0;
        // Stop is tested before each 16 KiB piece, so a stopped check gives up within one piece.
        while (!inflater.Ended()) {
            if (stop.stop_requested()) return std::nullopt;
            total += inflater.Read(piece.data(), piece.size());
        }
        check.Empty = total == 0;
    } catch (const std::exception& error) {
        check.Error = error.what();
    }
    return check;
}

}  // namespace quill::viewer
