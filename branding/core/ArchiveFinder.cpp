#include "branding/core/ArchiveFinder.h"

#include "package/ResInvoker.h"
#include "package/SignatureScan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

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
    return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

void SetFinderHooks(FinderHooks newHooks) { hooks = std::move(newHooks); }

const void* MapFile(TMappingCollection& list, const std::string& fileName) {
    if (FileIsMissing(fileName)) return nullptr;
    auto record = std::make_unique<TMapping_rec>();
    record->FileName = fileName;
    record->FileHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (record->FileHandle >= 0 && ::fstat(record->FileHandle, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, record->FileHandle, 0);
        if (view != MAP_FAILED) {
            record->MapView = view;
            record->MapSize = size;
        }
    }
    const void* view = record->MapView;
    if (view == nullptr) Show("Resourse pointer equals nil");
    list.Add(std::move(record));
    return view;
}

int IndexOfFile(const TMappingCollection& list, const std::string& fileName) {
    for (int i = list.Count() - 1; i >= 0; --i)
        if (list[i].FileName == fileName) return i;
    return -1;
}

std::uint64_t MappedLength(const TMapping_rec& record) {
    struct stat st {};
    if (record.MapView == nullptr || ::fstat(record.FileHandle, &st) != 0 || st.st_size < 0) return 0;
    return std::min<std::uint64_t>(record.MapSize, static_cast<std::uint64_t>(st.st_size));
}

std::uint64_t MappedBytesFrom(const TMapping_rec& record, const unsigned char* address) {
    const auto* view = static_cast<const unsigned char*>(record.MapView);
    const std::uint64_t length = MappedLength(record);
    if (view == nullptr || address < view || static_cast<std::uint64_t>(address - view) >= length) return 0;
    return length - static_cast<std::uint64_t>(address - view);
}

const unsigned char* FindEntryPoint(TMappingCollection& list, int index, int skip, std::size_t endMargin,
                                    bool& found) {
    found = false;
    if (index < 0 || index >= list.Count()) {
        Show("In ResourceEntryPoint List out of bounds");
        return nullptr;
    }
    const TMapping_rec& record = list[index];
    const std::uint64_t size = MappedLength(record);
    if (record.MapView == nullptr || size == 0) {
        Terminate();
        return nullptr;
    }
    const auto* view = static_cast<const unsigned char*>(record.MapView);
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
    OwnResourcesFound = false;
    OwnResources = nullptr;
    OwnResourcesLength = 0;
    MapFile(MappingCollection, executablePath);
    const int index = IndexOfFile(MappingCollection, executablePath);
    bool found = false;
    const unsigned char* archive = OwnResourceEntryPoint(MappingCollection, index, found);
    if (!found) return false;
    const std::uint64_t length = MappedBytesFrom(MappingCollection[index], archive);
    try {
        TRes_invoker::OpenChecked(archive, length);
    } catch (const ArchiveError&) {
        return false;
    }
    OwnResources = archive;
    OwnResourcesLength = length;
    OwnResourcesFound = true;
    return true;
}

}  // namespace quill
