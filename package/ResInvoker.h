#pragma once
// Lists and extracts the entries of a resource archive held in memory.

#include "package/ArchiveFormat.h"
#include "package/Streams.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace quill {

// An archive that reaches outside the bytes it was handed.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Settings entries that inflate past the bound given for them.
class SettingsTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TRes_invoker {
public:
    // Trusts the image: nothing is read or checked here.
    explicit TRes_invoker(const void* archive) : Archive(static_cast<const unsigned char*>(archive)) {}

    // Checks the signature, Count and every entry's Offset and Size against length before use.
    static TRes_invoker OpenChecked(const void* archive, std::uint64_t length);

    std::int32_t EntryCount() const;
    // No range check: callers keep 0 <= index < EntryCount().
    void GetEntry(std::int32_t index, TResEntry& entry) const;
    TResEntry GetEntry(std::int32_t index) const;
    // An entry's zlib stream as the archive holds it.
    std::string_view StoredStream(const TResEntry& entry) const;
    std::string_view StoredStream(std::int32_t index) const { return StoredStream(GetEntry(index)); }
    // Inflates the entry and writes it at dest's position.
    void ExtractEntry(std::int32_t index, Stream& dest) const;

    // Every entry named exactly "config.ini", inflated one after the other in directory order.
    // Raises SettingsTooLargeError when together they pass limit bytes.
    MemoryStream ExtractSettingsText(std::uint64_t limit = MaxSettingsTextSize) const;

    const unsigned char* Archive;
};

}  // namespace quill
