#pragma once
// Archives built in memory for the fuzz targets: header, directory, one zlib stream per entry.

#include "package/ArchiveFormat.h"
#include "package/Streams.h"
#include "package/ZStreams.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quill::fuzz {

// An entry's content is deflated at the best level, unless Raw: then the content is stored as
// the entry's data as it stands (a damaged entry, say).
struct FuzzEntry {
    std::string Name;
    std::string Content;
    bool Raw = false;
};

inline std::string BuildArchive(const std::vector<FuzzEntry>& entries) {
    std::vector<std::string> data;
    for (const FuzzEntry& entry : entries) {
        if (entry.Raw) {
            data.push_back(entry.Content);
            continue;
        }
        MemoryStream source(entry.Content);
        MemoryStream packed;
        CompressStream(source, packed, BestLevelIndex);
        data.push_back(packed.Bytes());
    }
    TResHeader header{};
    std::memcpy(header.Signature, ArchiveSignature, sizeof header.Signature);
    header.Count = static_cast<std::int32_t>(entries.size());
    std::string archive(reinterpret_cast<const char*>(&header), sizeof header);
    std::uint64_t offset = EntryPosition(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TResEntry record{};
        SetEntryName(record, entries[i].Name);
        record.Offset = static_cast<std::int32_t>(offset);
        record.Size = static_cast<std::int32_t>(data[i].size());
        archive.append(reinterpret_cast<const char*>(&record), sizeof record);
        offset += data[i].size();
    }
    for (const std::string& bytes : data) archive += bytes;
    return archive;
}

// The input split at each "\n" into at most count fields; missing fields are empty.
inline std::vector<std::string> SplitFields(std::string_view input, std::size_t count) {
    std::vector<std::string> fields;
    while (fields.size() + 1 < count) {
        const std::size_t end = input.find('\n');
        if (end == std::string_view::npos) break;
        fields.emplace_back(input.substr(0, end));
        input.remove_prefix(end + 1);
    }
    fields.emplace_back(input);
    fields.resize(count);
    return fields;
}

}  // namespace quill::fuzz
