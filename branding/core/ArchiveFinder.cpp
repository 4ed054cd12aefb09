/*
 * Finds resource archives in files that are copied whole into private memory. MapFile appends a
 * record to a mapping list, and IndexOfFile finds that record again by name. FindEntryPoint scans
 * the record's view for the archive signature. LocateOwnResources chains these steps for the
 * tool's executable and, once the archive passes its check, publishes it in the OwnResources
 * globals. Problems are reported through the installed hooks, which fall back to stderr and to
 * doing nothing.
 */
#include "branding/core/ArchiveFinder.h"

#include "package/ResInvoker.h"
#include "package/SignatureScan.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::branding {

const unsigned char* OwnResources = nullptr;
std::uint64_t OwnResourcesLength = 0;
bool OwnResourcesFound = false;

namespace {

FinderHooks hooks;

void Show(const std::string& text) {
    const std::string title = "Error";
    if (hooks.ShowMessage)
        hooks.ShowMessage(text, title);
    else
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void Terminate() {
    if (hooks.Terminate) hooks.Terminate();
}

bool FileIsMissing(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0) return false;
    // Only a missing file or a missing path component counts as missing. Any other stat failure,
    // such as denied access, lets MapFile go on and record a file without a view.
    return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

void SetFinderHooks(FinderHooks newHooks) { hooks = std::move(newHooks); }

namespace {

// A private copy of the whole file in anonymous memory, so that nothing another program does to
// the file later (shorten it, write into it) reaches what was checked. Null when the file is
// empty or cannot be read.
const void* CopyIntoMemory(int fd, std::size_t& size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return nullptr;
    size = static_cast<std::size_t>(st.st_size);
    // The memory is writable only while it is being filled; it becomes read-only once the copy is
    // complete.
    void* copy = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED) return nullptr;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, static_cast<char*>(copy) + done, size - done, static_cast<off_t>(done));
        // An interrupted read is retried at the same offset.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // an error, or the file was shortened meanwhile: keep what was read
        done += static_cast<std::size_t>(n);
    }
    if (done < size) {
        // Shrinks the copy in place to what was read: for example, from 10000 to 6000 bytes when
        // only 6000 could be read. Flags 0 forbid moving the memory, and when nothing was read at
        // all the copy is discarded.
        void* kept = done == 0 ? MAP_FAILED : ::mremap(copy, size, done, 0);
        if (kept == MAP_FAILED) {
            ::munmap(copy, size);
            return nullptr;
        }
        size = done;
    }
    ::mprotect(copy, size, PROT_READ);
    return copy;
}

}  // namespace

const void* MapFile(TMappingCollection& list, const std::string& fileName) {
    if (FileIsMissing(fileName)) return nullptr;
    auto record = std::make_unique<TMapping_rec>();
    record->FileName = fileName;
    record->FileHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    // When open fails, no copy is attempted and the record keeps no view.
    if (record->FileHandle >= 0) record->MapView = CopyIntoMemory(record->FileHandle, record->MapSize);
    const void* view = record->MapView;
    if (view == nullptr) {
        // The size is zeroed so that nothing measures a null view as readable, and the record is
        // still appended.
        record->MapSize = 0;
        Show("Resourse pointer equals nil");
    }
    list.Add(std::move(record));
    return view;
}

int IndexOfFile(const TMappingCollection& list, const std::string& fileName) {
    // The search runs from the end, so when the same file was mapped twice the newer record is the
    // one found.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (list[i].FileName == fileName) return i;
    return -1;
}

std::uint64_t MappedLength(const TMapping_rec& record) { return record.MapView == nullptr ? 0 : record.MapSize; }

std::uint64_t MappedBytesFrom(const TMapping_rec& record, const unsigned char* address) {
    const auto* view = static_cast<const unsigned char*>(record.MapView);
    const std::uint64_t length = MappedLength(record);
    // For example, with a 1000-byte view, view + 400 gives 600, while view + 1000 gives 0, as does
    // any address before the view.
    if (view == nullptr || address < view || static_cast<std::uint64_t>(address - view) >= length) return 0;
    return length - static_cast<std::uint64_t>(address - view);
}

const unsigned char* FindEntryPoint(TMappingCollection& list, int index, int skip, std::size_t endMargin,
                                    bool& found) {
    // Cleared first, so every early return reports the archive as not found.
    found = false;
    if (index < 0 || index >= list.Count()) {
        Show("In ResourceEntryPoint List out of bounds");
        return nullptr;
    }
    const TMapping_rec& record = list[index];
    const std::uint64_t size = MappedLength(record);
    if (record.MapView == nullptr || size == 0) {
        // Terminate only asks the application to end, so the caller still receives null and must
        // handle it.
        Terminate();
        return nullptr;
    }
    const auto* view = static_cast<const unsigned char*>(record.MapView);
    // The first skip occurrences of the signature are passed over, and endMargin keeps candidates
    // out of the view's last bytes.
    auto at = FindArchiveSignature(view, static_cast<std::size_t>(size), skip, endMargin);
    if (!at) return nullptr;
    found = true;
    return view + *at;
}

const unsigned char* ResourceEntryPoint(TMappingCollection& list, int index, bool& found) {
    return FindEntryPoint(list, index, EbookSignatureSkip, EbookFinderEndMargin, found);
}

const unsigned char* OwnResourceEntryPoint(TMappingCollection& list, int index, bool& found) {
    return FindEntryPoint(list, index, ToolSignatureCount, ToolScanEndMargin, found);
}

bool LocateOwnResources(const std::string& executablePath) {
    // Cleared first, so a failed call leaves nothing from an earlier call published.
    OwnResourcesFound = false;
    OwnResources = nullptr;
    OwnResourcesLength = 0;
    // The returned view is not used; the record is looked up by name instead. For a file that does
    // not exist this gives -1, which FindEntryPoint reports as out of bounds.
    MapFile(MappingCollection, executablePath);
    const int index = IndexOfFile(MappingCollection, executablePath);
    bool found = false;
    const unsigned char* archive = OwnResourceEntryPoint(MappingCollection, index, found);
    if (!found) return false;
    const std::uint64_t length = MappedBytesFrom(MappingCollection[index], archive);
    try {
        // Only ArchiveError makes the archive count as not found; any other error propagates to
        // the caller.
        TRes_invoker::OpenChecked(archive, length);
    } catch (const ArchiveError&) {
        return false;
    }
    // Published only after the check has succeeded.
    OwnResources = archive;
    OwnResourcesLength = length;
    OwnResourcesFound = true;
    return true;
}

}  // namespace quill::branding
