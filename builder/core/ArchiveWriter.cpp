/*
 * Writes resource archives through an ArchiveLayout fed by DeflatedEntries. Write checks every
 * page name, clears the previous records and sizes the layout for all entries. It then queues
 * producers for the settings text, the optional viewer library and each page, and finishes the
 * deflater before the layout. Any exception abandons the layout and propagates.
 */
#include "builder/core/ArchiveWriter.h"

#include "builder/core/DeflatedEntries.h"
#include "builder/core/PagePaths.h"
#include "package/ExeImage.h"

namespace quill::builder {

namespace {

// The viewer library beside the builder, refused when an ebook's head could not load it.
std::string ReadViewerLibrary(const std::string& folder) {
    const std::string path = folder + "/" + ViewerLibraryEntryName;
    std::string bytes = ReadWholeFile(path);
    // The library is refused before it enters the archive if it cannot be loaded as a library
    // image.
    CheckLoadableImage(bytes, ElfImageKind::Library, path);
    return bytes;
}

}  // namespace

TResourceCollection_v2::TResourceCollection_v2(std::string root, std::uint8_t level)
    : Level(level), Root(std::move(root)) {}

const TResEntry* TResourceCollection_v2::EntryAt(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &entries_[static_cast<std::size_t>(index)];
}

void TResourceCollection_v2::CheckFileNames() const {
    // A single unsafe name aborts the write before any byte reaches the output.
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
    // Count and EntryAt describe only the latest write, even when it fails.
    entries_.clear();
    const std::uint64_t pages = FileNames.size();
    const PageFolder folder(Root);
    // The entries before the pages are "config.ini", plus the viewer library for an ebook.
    const std::uint64_t leading = libraryFolder ? 2 : 1;
    ArchiveLayout layout(output, pages + leading, SizeLimit, entries_);
    try {
        // After each listed file is in place: its progress, then pending window messages.
        DeflatedEntries deflated(layout, Level, [&](std::uint64_t index) {
            // The index counts every entry, so leading entries report nothing. With 4 pages in an
            // ebook, index 2 reports 25 and index 5 reports 100. With no pages this line always
            // returns, so the division never runs.
            if (index < leading) return;
            if (progress) progress(static_cast<int>((index - leading + 1) * 100 / pages));
            if (ProcessMessages) ProcessMessages();
        });
        // The files are read on the worker threads.
        deflated.Add(SettingsEntryName, [text = Settings.ToText()] { return text; });
        if (libraryFolder)
            deflated.Add(ViewerLibraryEntryName,
                         [folder = *libraryFolder] { return ReadViewerLibrary(folder); });
        for (const std::string& name : FileNames)
            deflated.Add(name, [&folder, &page = name] { return folder.Read(page); });
        deflated.Finish();
        layout.Finish();
    } catch (...) {
        layout.Abandon();
        throw;
    }
}

}  // namespace quill::builder
