#pragma once
// Finding resource archives inside mapped files: the tool's own executable at start, and the
// ebooks the reseller opens. The finders report through hooks that the program installs, so
// this library needs no windows.

#include "package/MappedFiles.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quill::branding {

// How often the built orvane.exe holds ArchiveSignature before an archive is appended; its own
// archive is the next occurrence. A test counts the occurrences in the built file.
constexpr int ToolSignatureCount = 1;
constexpr std::size_t ToolScanEndMargin = 15;

// An ebook's head (the stub) holds the signature once.
constexpr int EbookSignatureSkip = 1;
constexpr std::size_t EbookFinderEndMargin = 30;

struct FinderHooks {
    // A message box with an OK button: text, title.
    std::function<void(const std::string& text, const std::string& title)> ShowMessage;
    // Asks the application to end as soon as the running event handler has returned.
    std::function<void()> Terminate;
};

// Installs the hooks; empty members fall back to a line on stderr and to doing nothing.
void SetFinderHooks(FinderHooks hooks);

// The tool's own archive: its first byte inside the view of the tool's executable, the bytes
// from there to the end of the view, and whether it was found.
extern const unsigned char* OwnResources;
extern std::uint64_t OwnResourcesLength;
extern bool OwnResourcesFound;

// Takes the whole file into memory and appends its record, also when no view could be made
// ("Resourse pointer equals nil"). The view is a private copy read when the file is opened:
// whatever happens to the file afterwards, the tool works on the bytes it checked. The file
// stays open, so that it can be told apart from the target of a save. A file that does not
// exist gives null and no record.
const void* MapFile(TMappingCollection& list, const std::string& fileName);

// The last record whose name equals fileName exactly; -1 when there is none.
int IndexOfFile(const TMappingCollection& list, const std::string& fileName);

// The archive after the ebook head's one signature (candidates up to size - 30).
const unsigned char* ResourceEntryPoint(TMappingCollection& list, int index, bool& found);
// The archive after the tool's own occurrences (candidates up to size - 15).
const unsigned char* OwnResourceEntryPoint(TMappingCollection& list, int index, bool& found);

// The scan both finders share: the (skip + 1)-th signature among the positions 0 .. size - margin.
// An index outside the list shows "In ResourceEntryPoint List out of bounds"; a record without
// a view, or a file whose size cannot be read, asks the application to terminate.
const unsigned char* FindEntryPoint(TMappingCollection& list, int index, int skip, std::size_t endMargin,
                                    bool& found);

// The bytes of the record's view that may be read: its whole length (0 without a view).
std::uint64_t MappedLength(const TMapping_rec& record);
// The bytes that may be read from address, a place inside the record's view; 0 when it lies
// outside what MappedLength allows.
std::uint64_t MappedBytesFrom(const TMapping_rec& record, const unsigned char* address);

// Start-up: maps the executable into MappingCollection and finds its own archive. The archive
// counts as found only when its directory lies wholly inside the file.
bool LocateOwnResources(const std::string& executablePath);

}  // namespace quill::branding
