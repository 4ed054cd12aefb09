#pragma once
// Writes a resource archive at the output's position, behind the head program already copied
// there: the ebook archive ("config.ini", the viewer library, the pages) or the tool archive
// ("config.ini" and any listed files). Data are written in place and each directory record is
// filled in once its entry's size is known, so the bytes are header, directory, data. The
// files are read and deflated on worker threads and written in list order: the bytes are
// those of deflating them one after the other.

#include "package/ArchiveFormat.h"
#include "package/ArchiveLayout.h"
#include "package/IniText.h"
#include "package/Streams.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quill::builder {

// Receives the percentage of pages written, (i + 1) * 100 / N.
using TProgressCallback = std::function<void(int percent)>;

class TResourceCollection_v2 {
public:
    TResourceCollection_v2(std::string root, std::uint8_t level);

    std::uint8_t Level;
    std::string Root;                     // the listed files are read from Root + "/" + name, never
                                          // from outside Root (PageFolder)
    std::vector<std::string> FileNames;   // page names relative to Root, "\" between folders
    MemIniFile Settings;                  // becomes entry "config.ini"
    // Lets pending window messages run; called on the calling thread after each listed file is
    // written. May stay empty.
    std::function<void()> ProcessMessages;
    // Largest archive the writes accept; the format's limit, lowered only by tests.
    std::uint64_t SizeLimit = MaxArchiveSize;

    // The directory records of the last write, in directory order.
    int Count() const { return static_cast<int>(entries_.size()); }
    // The record at index, or null when index is negative or not below Count().
    const TResEntry* EntryAt(int index) const;

    // Appends an ebook archive at output's position: "config.ini", the viewer library read
    // from libraryFolder, then every listed page; reports progress after each page.
    // On failure output keeps the header and the directory records written so far, no data.
    void WriteEbookArchive(FileStream& output, const std::string& libraryFolder,
                           const TProgressCallback& progress);
    // Appends a tool archive at output's position: "config.ini", then the listed files.
    void WriteToolArchive(FileStream& output);

private:
    void CheckFileNames() const;
    // "config.ini", the viewer library when a folder is given, then the listed files.
    void Write(FileStream& output, const std::string* libraryFolder, const TProgressCallback& progress);

    std::vector<TResEntry> entries_;
};

}  // namespace quill::builder
