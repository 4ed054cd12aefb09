#include "branding/core/Daruravor.h"

#include "builder/core/ArchiveWriter.h"
#include "package/PageText.h"
#include "package/ZStreams.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace quill {

TDaruravor::TDaruravor(const void* archive, std::uint64_t length, TBrandCallback callback)
    : invoker_(TRes_invoker::OpenChecked(archive, length)), callback_(std::move(callback)) {
    if (invoker_.EntryCount() < 2)
        throw ArchiveError("The archive holds fewer than the two entries every ebook has.");
}

void TDaruravor::Rebrand(FileStream& output) {
    const std::int32_t count = invoker_.EntryCount();
    const std::uint64_t start = output.Position();

    TResHeader header{};
    std::memcpy(header.Signature, ArchiveSignature, sizeof header.Signature);
    header.Count = count;
    output.Write(&header, sizeof header);

    std::vector<TResEntry> directory(static_cast<std::size_t>(count));
    std::uint64_t offset = EntryPosition(static_cast<std::uint64_t>(count));
    output.Seek(start + offset);
    for (std::int32_t d = 0; d < count; ++d) {
        TResEntry record = invoker_.GetEntry(d);
        const std::string name = EntryName(record);
        std::uint64_t size;
        if (d >= 2 && callback_ && !IsBinaryExtension(ExtensionOf(name))) {
            MemoryStream source;
            invoker_.ExtractEntry(d, source);
            MemoryStream target;
            const int percent = static_cast<int>(static_cast<std::int64_t>(d + 1) * 100 / count);
            callback_(source, target, percent);
            target.Seek(0);
            const std::uint64_t before = output.Position();
            CompressStream(target, output, Level);
            size = output.Position() - before;
        } else {
            size = static_cast<std::uint64_t>(record.Size);
            output.Write(invoker_.Archive + record.Offset, size);
        }
        CheckEntryFits(name, offset, size);
        // Every writer lays entries 0 and 1 out here already, so their records stay as they were.
        record.Offset = static_cast<std::int32_t>(offset);
        record.Size = static_cast<std::int32_t>(size);
        directory[static_cast<std::size_t>(d)] = record;
        offset += size;
    }

    output.Seek(start + HeaderSize);
    output.Write(directory.data(), directory.size() * sizeof(TResEntry));
    const std::uint64_t end = start + offset;
    output.Seek(end);
    if (::ftruncate(output.Handle(), static_cast<off_t>(end)) != 0)
        throw std::runtime_error("Cannot write file \"" + output.Path() + "\". " + std::strerror(errno));
}

void BrandStream(const MemoryStream& source, Stream& target, const TBrandList& list, bool caseSensitive) {
    std::string page = source.Bytes();
    for (const TParamRec& pair : list) {
        MemoryStream out;
        ReplaceOutsideTags(std::string_view(page), out, pair.Name, pair.Value, caseSensitive);
        page = std::move(out.Bytes());
    }
    target.Write(page);
}

}  // namespace quill
