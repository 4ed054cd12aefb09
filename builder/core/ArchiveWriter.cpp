#include "builder/core/ArchiveWriter.h"

#include "builder/core/PagePaths.h"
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

// Lays out one archive in output: the header at once, each entry's data behind the directory,
// each directory record as soon as its entry is written.
class ArchiveLayout {
public:
    ArchiveLayout(FileStream& output, std::uint64_t count, std::uint64_t limit, std::vector<TResEntry>& records)
        : output_(output), limit_(limit), records_(records), start_(output.Position()) {
        if (count > static_cast<std::uint64_t>(INT32_MAX) || EntryPosition(count) > limit) RefuseSize("directory");
        TResHeader header{};
        std::memcpy(header.Signature, ArchiveSignature, sizeof header.Signature);
        header.Count = static_cast<std::int32_t>(count);
        output_.Write(&header, sizeof header);
        dataEnd_ = start_ + EntryPosition(count);
    }

    void Add(std::string_view name, std::string content, std::uint8_t level) {
        MemoryStream source(std::move(content));
        output_.Seek(dataEnd_);
        CompressStream(source, output_, level);
        const std::uint64_t size = output_.Position() - dataEnd_;
        const std::uint64_t offset = dataEnd_ - start_;
        CheckEntryFits(name, offset, size, limit_);
        TResEntry record{};
        SetEntryName(record, name);
        record.Offset = static_cast<std::int32_t>(offset);
        record.Size = static_cast<std::int32_t>(size);
        output_.Seek(start_ + EntryPosition(records_.size()));
        output_.Write(&record, sizeof record);
        records_.push_back(record);
        dataEnd_ += size;
    }

    // The file ends with the last entry's data; the position is there.
    void Finish() { CutAt(dataEnd_); }

    // Keeps the header and the records written so far, drops every data byte.
    void Abandon() noexcept {
        try {
            CutAt(start_ + EntryPosition(records_.size()));
        } catch (...) {
        }
    }

private:
    void CutAt(std::uint64_t end) {
        output_.Seek(end);
        if (::ftruncate(output_.Handle(), static_cast<off_t>(end)) != 0)
            throw std::runtime_error("Cannot write file \"" + output_.Path() + "\". " + std::strerror(errno));
    }

    FileStream& output_;
    std::uint64_t limit_;
    std::vector<TResEntry>& records_;
    std::uint64_t start_;
    std::uint64_t dataEnd_ = 0;
};

}  // namespace

void CheckEntryFits(std::string_view name, std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    if (offset > limit || size > limit - offset) RefuseSize(name);
}

TResourceCollection_v2::TResourceCollection_v2(std::string root, std::uint8_t level)
    : Level(level), Root(std::move(root)) {}

const TResEntry* TResourceCollection_v2::EntryAt(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &entries_[static_cast<std::size_t>(index)];
}

void TResourceCollection_v2::CheckFileNames() const {
    for (const std::string& name : FileNames)
        if (!IsSafePageName(name))
            throw std::runtime_error("The page name \"" + name + "\" does not lie inside the page folder.");
}

void TResourceCollection_v2::WriteEbookArchive(FileStream& output, const std::string& libraryFolder,
                                               const TProgressCallback& progress) {
    Write(output, &libraryFolder, progress);
}

void TResourceCollection_v2::WriteToolArchive(FileStream& output) { Write(output, nullptr, {}); }

void TResourceCollection_v2::Write(FileStream& output, const std::string* libraryFolder,
                                   const TProgressCallback& progress) {
    CheckFileNames();
    entries_.clear();
    const std::uint64_t pages = FileNames.size();
    ArchiveLayout layout(output, pages + (libraryFolder ? 2 : 1), SizeLimit, entries_);
    try {
        layout.Add(SettingsEntryName, Settings.ToText(), Level);
        if (libraryFolder)
            layout.Add(ViewerLibraryEntryName, ReadWholeFile(*libraryFolder + "/" + ViewerLibraryEntryName), Level);
        for (std::uint64_t i = 0; i < pages; ++i) {
            const std::string& name = FileNames[i];
            layout.Add(name, ReadWholeFile(PageFilePath(Root, name)), Level);
            if (progress) progress(static_cast<int>((i + 1) * 100 / pages));
            if (ProcessMessages) ProcessMessages();
        }
        layout.Finish();
    } catch (...) {
        layout.Abandon();
        throw;
    }
}

}  // namespace quill
