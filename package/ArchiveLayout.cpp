/*
 * Writes one resource archive at the output's current position. The constructor writes the header
 * and sets the data end just past room for count records; each Add call seeks there, writes the
 * entry's data, and Place then writes its record into the next directory slot and moves the data
 * end on. Offsets are measured from the archive's first byte, start_, not from the file's. The
 * expected order is the constructor, the Add calls, then Finish or Abandon, which cut the file to
 * the end they keep.
 */
#include "package/ArchiveLayout.h"

#include "package/ZStreams.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quill {

namespace {

[[noreturn]] void RefuseSize(std::string_view name) {
    throw ArchiveTooLargeError("The archive would pass 2 GiB, the most it can hold: \"" + std::string(name) +
                               "\" does not fit.");
}

}  // namespace

void CheckEntryFits(std::string_view name, std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    if (offset > limit || size > limit - offset) RefuseSize(name);
}

ArchiveLayout::ArchiveLayout(FileStream& output, std::uint64_t count, std::uint64_t limit,
                             std::vector<TResEntry>& records)
    : output_(output), limit_(limit), records_(records), start_(output.Position()) {
    // The count must fit the header's signed field, and the bare directory must fit the limit: one
    // entry already needs 20 + 264 = 284 bytes.
    if (count > static_cast<std::uint64_t>(INT32_MAX) || EntryPosition(count) > limit) RefuseSize("directory");
    TResHeader header{};
    std::memcpy(header.Signature, ArchiveSignature, sizeof header.Signature);
    header.Count = static_cast<std::int32_t>(count);
    output_.Write(&header, sizeof header);
    dataEnd_ = start_ + EntryPosition(count);
}

void ArchiveLayout::Add(std::string_view name, std::string content, std::uint8_t level) {
    TResEntry record{};
    SetEntryName(record, name);
    MemoryStream source(std::move(content));
    AddCompressed(record, source, level);
}

void ArchiveLayout::AddCompressed(TResEntry record, Stream& source, std::uint8_t level) {
    output_.Seek(dataEnd_);
    CompressStream(source, output_, level);
    // The compressed size is how far the position moved during compression.
    Place(record, output_.Position() - dataEnd_);
}

void ArchiveLayout::AddStored(TResEntry record, std::string_view data) {
    output_.Seek(dataEnd_);
    output_.Write(data);
    Place(record, data.size());
}

void ArchiveLayout::Place(TResEntry record, std::uint64_t size) {
    const std::uint64_t offset = dataEnd_ - start_;
    // The size check runs after the data is written but before the record is, so a refused entry
    // leaves data bytes that only Abandon or Finish's cut removes.
    CheckEntryFits(EntryName(record), offset, size, limit_);
    record.Offset = static_cast<std::int32_t>(offset);
    record.Size = static_cast<std::int32_t>(size);
    // The slot is the number of records written so far, so records land in the order the entries
    // were added.
    output_.Seek(start_ + EntryPosition(records_.size()));
    output_.Write(&record, sizeof record);
    records_.push_back(record);
    dataEnd_ += size;
}

void ArchiveLayout::Finish() { CutAt(dataEnd_); }

void ArchiveLayout::Abandon() noexcept {
    try {
        // Cuts just after the last written record; errors are swallowed so that the function stays
        // noexcept.
        CutAt(start_ + EntryPosition(records_.size()));
    } catch (...) {
    }
}

void ArchiveLayout::CutAt(std::uint64_t end) {
    output_.Seek(end);
    // The cut is at an absolute file offset, so any bytes before start_ stay; the message carries
    // the errno text.
    if (::ftruncate(output_.Handle(), static_cast<off_t>(end)) != 0)
        throw std::runtime_error("Cannot write file \"" + output_.Path() + "\". " + std::strerror(errno));
}

}  // namespace quill
