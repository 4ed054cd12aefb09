/*
 * Maps an executable read-write so PatchSizeOfCode can store SizeOfCode into its PE headers in
 * place, and turns ELF check failures into EExeError messages naming the file. The constructor
 * maps the file and Locate classifies it. ELF files, and MZ files whose NT headers are out of
 * bounds or unsigned, keep PeState 2 and are left unwritten.
 */
#include "package/ExeImage.h"

#include "package/SizeRule.h"

#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>

namespace quill {

namespace {

constexpr unsigned char NtSignature[4] = {'P', 'E', 0, 0};

// The size of the file behind fd when it can be mapped read-write; 0 when it cannot.
std::size_t MappableSize(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
    if (static_cast<std::uint64_t>(st.st_size) > std::numeric_limits<std::size_t>::max()) return 0;
    int flags = ::fcntl(fd, F_GETFL);
    // A read-only descriptor could not back the writable shared mapping, so it is refused here.
    if (flags < 0 || (flags & O_ACCMODE) != O_RDWR) return 0;
    return static_cast<std::size_t>(st.st_size);
}

}  // namespace

void RaiseExeError(const std::string& message) { throw EExeError(message); }

TExeImage::TExeImage(int sourceHandle) : sourceHandle_(sourceHandle) {
    mapSize_ = MappableSize(sourceHandle);
    if (mapSize_ == 0) RaiseExeError("CreateFileMapping failed");
    void* view = ::mmap(nullptr, mapSize_, PROT_READ | PROT_WRITE, MAP_SHARED, sourceHandle, 0);
    if (view == MAP_FAILED) RaiseExeError("MapViewOfFile failed");
    mapView_ = static_cast<unsigned char*>(view);
    // The destructor does not run when a constructor throws, so the view is unmapped here before
    // rethrowing.
    try {
        Locate();
    } catch (...) {
        ::munmap(mapView_, mapSize_);
        throw;
    }
}

TExeImage::~TExeImage() { ::munmap(mapView_, mapSize_); }

void TExeImage::Locate() {
    if (HasElfMagic(std::string_view(reinterpret_cast<const char*>(mapView_), mapSize_))) return;
    if (mapSize_ < 2 || mapView_[0] != 'M' || mapView_[1] != 'Z') RaiseExeError("unrecognized file format");
    if (mapSize_ < DosHeaderSize) return;
    std::int32_t lfanew;
    std::memcpy(&lfanew, mapView_ + LfanewOffset, sizeof lfanew);
    // The bound covers all 248 header bytes, so with PeState 0 the 4-byte store at offset 28
    // always lands inside the mapping.
    if (lfanew < 0 || static_cast<std::uint64_t>(lfanew) + NtHeadersSize > mapSize_) return;
    ntHeaders_ = mapView_ + lfanew;
    if (std::memcmp(ntHeaders_, NtSignature, sizeof NtSignature) == 0) peState_ = 0;
}

bool PatchSizeOfCode(int fd) {
    TExeImage image(fd);
    if (image.PeState() != 0) return false;
    const std::uint32_t value = SizeOfCodeFor(image.MapSize());
    // The store goes through the shared mapping into the file itself.
    std::memcpy(image.NtHeadersPtr() + SizeOfCodeOffset, &value, sizeof value);
    return true;
}

void CheckLoadableImage(std::string_view bytes, ElfImageKind kind, const std::string& path) {
    // A library is checked whether or not it starts with the ELF magic.
    if (kind == ElfImageKind::Program && !HasElfMagic(bytes)) return;
    try {
        CheckElfImage(bytes, kind);
    } catch (const ElfImageError& e) {
        RaiseExeError("The file \"" + path + "\" cannot be loaded: " + e.what() + ".");
    }
}

}  // namespace quill
