#pragma once
// Archives built in memory for the fuzz targets: header, directory, one zlib stream per entry.

#include "package/ArchiveFormat.h"
#include "package/Streams.h"
#include "package/ZStreams.h"
#include "support/TestSupport.h"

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
    std::vector<test::TestEntry> raw;
    for (const FuzzEntry& entry : entries) {
        if (entry.Raw) {
            raw.push_back({entry.Name, entry.Content});
            continue;
        }
        MemoryStream source(entry.Content);
        MemoryStream packed;
        CompressStream(source, packed, BestLevelIndex);
        raw.push_back({entry.Name, packed.Bytes()});
    }
    return test::BuildRawArchive(raw);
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
