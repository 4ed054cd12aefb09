/*
 * Turns archive entry 1 into a loaded shared library without touching disk. ExtractViewerLibrary
 * checks the entry's name, then inflates it in pieces with a size bound into a memfd.
 * LoadViewerLibrary maps that descriptor, validates it as an ELF library, and dlopens it through
 * its /proc/self/fd path. Zlib faults, the size bound, stream failures and loader errors each
 * surface as a StubError with its own wording. The caller keeps the returned stream alive until
 * LoadViewerLibrary has run.
 */
#include "stub/ViewerLoader.h"

#include "package/ArchiveFormat.h"
#include "package/ElfImage.h"
#include "package/Inflater.h"
#include "package/ZStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>

namespace quill::stub {

namespace {

// The bound in MiB, used only in the message; shifting by 20 divides bytes by 1,048,576, so
// 268,435,456 bytes give 256.
constexpr std::uint64_t LibraryLimitMiB = MaxInflatedEntrySize >> 20;
// The first piece is room for a library a few times its stored size, which then inflates in one
// call of the faster decoder; a larger one goes on in pieces of this size.
constexpr std::size_t StoredSizeFactor = 8;
constexpr std::size_t MostPieceBytes = std::size_t{16} << 20;

// Appends strerror(errno), so it has to run before any other call can change errno.
[[noreturn]] void FailWithErrno(const char* what) { throw StubError(std::string(what) + std::strerror(errno)); }

void CheckImage(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) FailWithErrno("cannot read the viewer library: ");
    const auto size = static_cast<std::size_t>(st.st_size);
    // mmap rejects a zero length, so an empty file skips mapping and the ELF check receives an
    // empty view instead.
    void* view = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) FailWithErrno("cannot read the viewer library: ");
    try {
        CheckElfImage(std::string_view(static_cast<const char*>(view), size), ElfImageKind::Library);
    } catch (const ElfImageError& e) {
        // Unmapped before the error is rethrown; the success path unmaps below.
        if (view != nullptr) ::munmap(view, size);
        throw StubError(std::string("the viewer library inside this ebook is damaged: ") + e.what());
    }
    if (view != nullptr) ::munmap(view, size);
}

}  // namespace

std::unique_ptr<FileStream> ExtractViewerLibrary(const TRes_invoker& invoker) {
    // Entry 1 must exist and carry exactly the library's name; anything else is refused before any
    // descriptor is created.
    if (invoker.EntryCount() < 2 || EntryName(invoker.GetEntry(1)) != ViewerLibraryEntryName)
        throw StubError("this ebook carries no viewer library");
    // MFD_CLOEXEC keeps the in-memory file from being inherited by programs the process later
    // executes.
    const int fd = ::memfd_create(ViewerLibraryEntryName, MFD_CLOEXEC);
    if (fd < 0) FailWithErrno("cannot hold the viewer library: ");
    auto library = std::make_unique<FileStream>(fd, ViewerLibraryEntryName);
    const std::string_view stored = invoker.StoredStream(1);
    try {
        Inflater inflater(stored.data(), stored.size(), MaxInflatedEntrySize);
        // Left unfilled: only the pages the library is inflated into are touched.
        const std::size_t pieceBytes =
            std::clamp(stored.size() * StoredSizeFactor, std::size_t{64} << 10, MostPieceBytes);
        const auto piece = std::make_unique_for_overwrite<char[]>(pieceBytes);
        while (!inflater.Ended()) library->Write(piece.get(), inflater.Read(piece.get(), pieceBytes));
    } catch (const InflateLimitError&) {
        throw StubError("the viewer library inside this ebook inflates to more than " +
                        std::to_string(LibraryLimitMiB) + " MiB");
    } catch (const ZlibError& e) {
        throw StubError(std::string("the viewer library inside this ebook is damaged: ") + e.what());
    } catch (const std::runtime_error& e) {
        throw StubError(std::string("cannot hold the viewer library: ") + e.what());
    }
    return library;
}

void* LoadViewerLibrary(int fd) {
    // The ELF check runs on the descriptor's current contents before the loader sees them.
    CheckImage(fd);
    // dlopen takes a path, so the memfd is reached through the process's own descriptor link, for
    // example /proc/self/fd/5.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than inside
    // ShowEbook; RTLD_LOCAL keeps the library's symbols out of later lookups.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw StubError(std::string("cannot load the viewer library: ") + ::dlerror());
    return library;
}

}  // namespace quill::stub
