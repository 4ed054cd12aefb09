#pragma once
// Archive entries as answer bodies that are read piece by piece while they are sent, and the
// check of an entry's whole stream that comes before any of them.

#include "package/HtmlHighlighter.h"
#include "package/Inflater.h"
#include "package/ResInvoker.h"
#include "viewer/core/PageRequest.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quill::viewer {

// Every listed entry inflated in turn, appended in list order, each marked by the highlighter
// when there is one. Each entry may inflate to limit bytes; a failure (a zlib error, the limit)
// ends the body with its text after whatever went out before it. Memory stays a few pieces.
class InflatedEntries final : public BodySource {
public:
    InflatedEntries(const TRes_invoker& invoker, std::vector<std::int32_t> entries, std::uint64_t limit,
                    std::optional<HtmlHighlighter> highlighter = std::nullopt);
    std::size_t Read(char* buffer, std::size_t capacity) override;

private:
    // Inflates the next piece: straight into buffer, or marked into pending_. Returns the bytes
    // put into buffer.
    std::size_t Inflate(char* buffer, std::size_t capacity);

    const TRes_invoker& invoker_;
    std::vector<std::int32_t> entries_;
    std::uint64_t limit_;
    std::optional<HtmlHighlighter> highlighter_;
    std::size_t next_ = 0;  // the next entry to open
    std::optional<Inflater> current_;
    std::string piece_;     // inflated bytes on their way to the highlighter
    std::string pending_;   // bytes still to send: marked text, or the error's text
    std::size_t sent_ = 0;  // of pending_
    bool ended_ = false;
};

// An entry's zlib stream as the archive stores it.
class StoredEntry final : public BodySource {
public:
    StoredEntry(const TRes_invoker& invoker, std::int32_t entry);
    std::size_t Read(char* buffer, std::size_t capacity) override;
    std::optional<std::uint64_t> Length() const override { return stored_.size(); }

private:
    std::string_view stored_;
    std::size_t sent_ = 0;
};

// What inflating an entry's whole stream found.
struct EntryCheck {
    bool Empty = false;  // a whole stream of no bytes
    std::string Error;   // why the entry cannot be served (zlib's text, the limit); empty when whole
};

// The checks of entries' streams, each made once and remembered. Safe from several threads:
// requests that come together for an entry share the one check under way.
class EntryChecks {
public:
    // Entries may inflate to limit bytes.
    explicit EntryChecks(std::uint64_t limit) : limit_(limit) {}

    std::uint64_t Limit() const { return limit_; }
    // The entry's check, when it has been made.
    std::optional<EntryCheck> Known(std::int32_t entry) const;
    // The entry's check: remembered, or the one under way on another thread waited for, or made
    // here by inflating the entry whole, a piece at a time, and remembered. Nothing, and nothing
    // remembered, when stop is requested before the end; a check given up that way is made
    // again by a request that waited for it.
    std::optional<EntryCheck> Check(const TRes_invoker& invoker, std::int32_t entry, std::stop_token stop);
    // How many checks have inflated an entry so far, given up ones included.
    std::size_t Inflations() const;

private:
    // Inflates the entry whole; nothing when stop is requested before the end.
    std::optional<EntryCheck> Inflate(const TRes_invoker& invoker, std::int32_t entry, std::stop_token stop) const;

    std::uint64_t limit_;
    mutable std::mutex lock_;
    std::condition_variable_any ended_;  // a check under way ended or was given up
    std::unordered_map<std::int32_t, EntryCheck> known_;
    std::unordered_set<std::int32_t> underWay_;
    std::size_t inflations_ = 0;
};

}  // namespace quill::viewer
