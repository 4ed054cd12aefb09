/*
 * Reads an archive held in memory as a header with an entry count, a directory of fixed-size
 * entries, and the stored streams those entries point at. OpenChecked checks the signature, the
 * count and every entry's range against the length before it returns an invoker. The accessors
 * read with memcpy and slice without further checks, so an invoker needs that validation first.
 * ExtractSettingsText inflates every entry that bears the settings name into one memory stream,
 * bounded by a limit.
 */
#include "package/ResInvoker.h"

#include "package/ZStreams.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace quill {

TRes_invoker TRes_invoker::OpenChecked(const void* archive, std::uint64_t length) {
    TRes_invoker invoker(archive);
    // A null archive, or one shorter than the header, is refused before any byte is read.
    if (archive == nullptr || length < HeaderSize)
        throw ArchiveError("The archive is cut short: its header is incomplete.");
    if (std::memcmp(archive, ArchiveSignature, ArchiveSignatureSize) != 0)
        throw ArchiveError("The archive's signature is missing.");
    const std::int64_t count = invoker.EntryCount();
    if (count < 0) throw ArchiveError("The archive's entry count is negative.");
    // EntryPosition(count) is where an entry after the last one would start, so the whole
    // directory must fit within length.
    if (EntryPosition(static_cast<std::uint64_t>(count)) > length)
        throw ArchiveError("The archive is cut short: its directory reaches past the end.");
    for (std::int32_t i = 0; i < count; ++i) {
        TResEntry entry = invoker.GetEntry(i);
        const std::int64_t end = static_cast<std::int64_t>(entry.Offset) + entry.Size;
        if (entry.Offset < 0 || entry.Size < 0 || static_cast<std::uint64_t>(end) > length)
            throw ArchiveError("The archive is damaged: entry " + std::to_string(i) + " reaches outside the file.");
    }
    return invoker;
}

std::int32_t TRes_invoker::EntryCount() const {
    std::int32_t count;
    std::memcpy(&count, Archive + offsetof(TResHeader, Count), sizeof count);
    return count;
}

void TRes_invoker::GetEntry(std::int32_t index, TResEntry& entry) const {
    std::memcpy(&entry, Archive + EntryPosition(static_cast<std::uint32_t>(index)), sizeof entry);
}

TResEntry TRes_invoker::GetEntry(std::int32_t index) const {
    TResEntry entry;
    GetEntry(index, entry);
    return entry;
}

std::string_view TRes_invoker::StoredStream(const TResEntry& entry) const {
    return {reinterpret_cast<const char*>(Archive) + entry.Offset, static_cast<std::uint32_t>(entry.Size)};
}

void TRes_invoker::ExtractEntry(std::int32_t index, Stream& dest) const {
    const std::string_view stored = StoredStream(index);
    MemoryView source(stored.data(), stored.size());
    DecompressStream(source, dest);
}

MemoryStream TRes_invoker::ExtractSettingsText(std::uint64_t limit) const {
    MemoryStream text;
    // Writes go through bounded, so several settings entries together cannot exceed limit; the
    // limit error is turned into a settings error that names it.
    LimitedStream bounded(text, limit);
    const std::int32_t count = EntryCount();
    try {
        for (std::int32_t i = 0; i < count; ++i) {
            TResEntry entry = GetEntry(i);
            if (EntryName(entry) == SettingsEntryName) ExtractEntry(i, bounded);
        }
    } catch (const StreamLimitError&) {
        throw SettingsTooLargeError("The settings \"" + std::string(SettingsEntryName) + "\" inflate to more than " +
                                    SizeText(limit) + ", the most they may hold.");
    }
    return text;
}

}  // namespace quill
