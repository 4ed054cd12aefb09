#pragma once
// Maps a written executable read-write and locates its PE headers, for the SizeOfCode patch;
// checks the ELF files a build packs before anything is written.

#include "package/ElfImage.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quill {

class EExeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseExeError(const std::string& message);

// Offsets inside a PE file.
constexpr std::size_t DosHeaderSize = 64;
constexpr std::size_t LfanewOffset = 60;
constexpr std::size_t NtHeadersSize = 248;        // signature, file header, 32-bit optional header
constexpr std::size_t SizeOfCodeOffset = 28;      // from the start of the NT headers

class TExeImage {
public:
    // Maps the whole file behind fd, which must be a non-empty regular file open for reading
    // and writing. The descriptor is borrowed: never closed, its position never moved.
    // Raises "CreateFileMapping failed", "MapViewOfFile failed" or "unrecognized file format";
    // a failure leaves nothing mapped.
    explicit TExeImage(int sourceHandle);
    ~TExeImage();
    TExeImage(const TExeImage&) = delete;
    TExeImage& operator=(const TExeImage&) = delete;

    int SourceHandle() const { return sourceHandle_; }
    unsigned char* MapView() const { return mapView_; }
    std::size_t MapSize() const { return mapSize_; }
    unsigned char* DosHeaderPtr() const { return mapView_; }
    // The NT headers when e_lfanew lies inside the file; null otherwise.
    unsigned char* NtHeadersPtr() const { return ntHeaders_; }
    // 0: the NT headers lie inside the file and carry "PE\0\0". 2: they do not, or the file is
    // an ELF program, which has no SizeOfCode.
    std::int32_t PeState() const { return peState_; }

private:
    void Locate();

    int sourceHandle_;
    unsigned char* mapView_ = nullptr;
    std::size_t mapSize_ = 0;
    unsigned char* ntHeaders_ = nullptr;
    std::int32_t peState_ = 2;
};

// The last step of every executable write, after the last byte reached fd (flush any buffered
// writer first) and before the file is closed: stores SizeOfCodeFor(file size) in SizeOfCode.
// Returns false, writing nothing, when the file has no PE headers (PeState 2).
bool PatchSizeOfCode(int fd);

// Refuses a head or viewer library the loader could not load safely (damaged, cut short, made
// for another system): raises EExeError naming the file at path and the fault. A head that is
// not an ELF file passes here; TExeImage judges it.
void CheckLoadableImage(std::string_view bytes, ElfImageKind kind, const std::string& path);

}  // namespace quill
