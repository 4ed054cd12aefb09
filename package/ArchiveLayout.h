#pragma once
// Lays out one resource archive in a file: the header at once, each entry's data behind the
// directory, each directory record as soon as its entry is written. Every writer of archives
// (the builder's and the rebranding tool's) goes through it.

#include "package/ArchiveFormat.h"
#include "package/Streams.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// Offsets and sizes are signed 32-bit: no entry may end past this archive offset.
constexpr std::uint64_t MaxArchiveSize = 0x7FFFFFFF;

class ArchiveTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises ArchiveTooLargeError unless an entry of size bytes at archive offset ends within limit.
void CheckEntryFits(std::string_view name, std::uint64_t offset, std::uint64_t size,
                    std::uint64_t limit = MaxArchiveSize);

class ArchiveLayout {
public:
    // Writes the header of count entries at output's position; records receives each written record.
    ArchiveLayout(FileStream& output, std::uint64_t count, std::uint64_t limit, std::vector<TResEntry>& records);

    // The next entry: content compressed at level, stored under name.
    void Add(std::string_view name, std::string content, std::uint8_t level);
    // The next entry under record's name field (unused bytes included), its data compressed
    // from source's position at level, or stored as given.
    void AddCompressed(TResEntry record, Stream& source, std::uint8_t level);
    void AddStored(TResEntry record, std::string_view data);

    // The file ends with the last entry's data; the position is there.
    void Finish();
    // Keeps the header and the records written so far, drops every data byte.
    void Abandon() noexcept;

private:
    void Place(TResEntry record, std::uint64_t size);
    void CutAt(std::uint64_t end);

    FileStream& output_;
    std::uint64_t limit_;
    std::vector<TResEntry>& records_;
    std::uint64_t start_;
    std::uint64_t dataEnd_ = 0;
};

}  // namespace quill
