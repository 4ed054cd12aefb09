#pragma once
// Archive entries as answer bodies that are read piece by piece while they are sent.

#include "package/Inflater.h"
#include "package/ResInvoker.h"
#include "viewer/core/PageRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill::viewer {

// Every listed entry inflated in turn, appended in list order. A zlib error ends the body with
// zlib's text after whatever was inflated before it.
class InflatedEntries final : public BodySource {
public:
    InflatedEntries(const TRes_invoker& invoker, std::vector<std::int32_t> entries);
    std::size_t Read(char* buffer, std::size_t capacity) override;

private:
    const TRes_invoker& invoker_;
    std::vector<std::int32_t> entries_;
    std::size_t next_ = 0;              // the next entry to open
    std::optional<Inflater> current_;
    std::string error_;                 // the error text still to send
    bool failed_ = false;
};

// An entry's zlib stream as the archive stores it.
class StoredEntry final : public BodySource {
public:
    StoredEntry(const TRes_invoker& invoker, std::int32_t entry);
    std::size_t Read(char* buffer, std::size_t capacity) override;
    std::optional<std::uint64_t> Length() const override { return size_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t sent_ = 0;
};

enum class EntryStart { Empty, HasBytes, Damaged };
// How an entry's stream begins, found by inflating it up to its first byte.
EntryStart PeekEntry(const TRes_invoker& invoker, std::int32_t entry);

}  // namespace quill::viewer
